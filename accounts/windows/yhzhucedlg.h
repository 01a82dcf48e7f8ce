#pragma once
// The shop's sign-up, which a workstation without an account starts with. It ends with OK and
// the new account's id, or the program ends: nothing runs without an account.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CYhZhuceDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CYhZhuceDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // "注册": checks the fields, creates the account and closes with OK.
    void OnOK();
    // "我有已注册的帐号": the account login; once it succeeds the sign-up closes with Cancel,
    // the account's id already in the application object.
    void OnHaveAccount();
    // Esc and the close box end the process.
    void reject() override;

    // The new account's id after OK.
    qint64 m_yhid = 0;

    QLineEdit *m_editYonghu = nullptr;
    QLineEdit *m_editMendian = nullptr;
    QLineEdit *m_editDianhua = nullptr;
    QLineEdit *m_editMima = nullptr;
    QLineEdit *m_editChongfu = nullptr;
    QLineEdit *m_editDizhi = nullptr;
    QLineEdit *m_editQq = nullptr;
    QLineEdit *m_editEmail = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnHaveAccount = nullptr;

private:
    // The accounts database; it reaches the text-message and main databases too, so the whole
    // sign-up is one transaction.
    tavelro::Session &m_session;
};
