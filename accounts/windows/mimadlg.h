#pragma once
// The logged-in operator changes his or her own password. An ordinary operator needs the
// account's right 修改密码; without it the dialog is never shown.

#include "foundation/ui/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CMimaDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CMimaDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Checks the right and shows the operator's number. False when the dialog ended as
    // cancelled instead.
    bool OnInitDialog() override;
    // "修改".
    void OnOK();

    QLabel *m_stcBianhao = nullptr;
    QLineEdit *m_editYuan = nullptr;
    QLineEdit *m_editXin = nullptr;
    QLineEdit *m_editChongfu = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;

private:
    tavelro::Session &m_session;
};
