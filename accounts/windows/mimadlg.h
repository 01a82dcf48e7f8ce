#pragma once
// The logged-in operator changes his or her own password. An ordinary operator needs the
// account's right 修改密码; without it the dialog is never shown.

#include "foundation/db/adoconn.h"
#include "foundation/ui/dialog.h"


class QLabel;
class QLineEdit;
class QPushButton;

class CMimaDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CMimaDlg(QWidget *parent = nullptr);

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
    tavelro::db::CAdoConn m_conn;
};
