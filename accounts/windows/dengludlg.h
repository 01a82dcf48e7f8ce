#pragma once
// The operator login: level, employee number and password of one of the account's employees.
// Run at start-up and to change operators; on success it records the operator in the session.
// Cancelled while nobody is logged in, it ends the program.

#include "accounts/engine/operatorlogin.h"

#include "foundation/ui/dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CDengluDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CDengluDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // Shows the default-password hint while the built-in administrator still has it.
    bool OnInitDialog() override;
    // "登录".
    void OnOK();
    // "取消", Esc and the close box.
    void reject() override;

    QLabel *m_stcHint = nullptr;
    QComboBox *m_cmbJibie = nullptr;
    QLineEdit *m_editBianhao = nullptr;
    QLineEdit *m_editMima = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;

private:
    tavelro::Session &m_session;
    // Counts the failures of this showing only.
    tavelro::accounts::OperatorLogin m_login;
};
