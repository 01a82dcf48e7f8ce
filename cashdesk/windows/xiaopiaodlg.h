#pragma once
// "小票配置": the faces and sizes of the receipts' title and body and their footer text, for
// the whole account. Saving offers a sample printed with the new settings; 还原默认样式 writes
// the defaults back. Opened by the menu command of the same name, behind its right.

#include "foundation/ui/dialog.h"

#include <QString>

class CFontCombo;
class CLongEdit;
class QComboBox;
class QPushButton;

namespace tavelro {
class Session;
}

class CXiaopiaoDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CXiaopiaoDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Checks the right, then fills the lists and shows the stored settings. False when the right
    // was refused (the dialog ends as cancelled).
    bool OnInitDialog() override;
    // "保存": saves, then asks for the sample.
    void OnOK();
    // "还原默认样式".
    void OnRestore();

    // Reads the controls into the members.
    void UpdateData();

    QString m_strZiti1;
    QString m_strDaxiao1;
    QString m_strZiti2;
    QString m_strDaxiao2;
    QString m_strBeizhu;
    QString m_strDian; // the workstation's store, the sample's title

    CFontCombo *m_cboZiti1 = nullptr;
    QComboBox *m_cboDaxiao1 = nullptr;
    CFontCombo *m_cboZiti2 = nullptr;
    QComboBox *m_cboDaxiao2 = nullptr;
    CLongEdit *m_edtBeizhu = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnRestore = nullptr;

private:
    tavelro::Session &m_session;
};
