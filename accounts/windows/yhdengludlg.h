#pragma once
// The login to an existing shop account, reached from the sign-up. The account is proved with its
// user name and password, or, when they are forgotten, by scanning a QR code with WeChat on a
// phone bound to the account. On success the account's id goes into the application object; Esc
// and the close box end the program, which cannot run without an account.

#include "accounts/engine/accountlogin.h"
#include "qrpictureframe.h"
#include "qrwait.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro {
class Session;
}

class CYhDengluDlg : public tavelro::accounts::ScanWaitDialog
{
    Q_OBJECT
public:
    explicit CYhDengluDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CYhDengluDlg() override;

    // Makes the login code and its picture and starts the poll, with the QR part folded away.
    bool OnInitDialog() override;
    // "登录": the name and password login.
    void OnOK();
    // "忘记用户名和密码?": switches between the name and password and the QR code.
    void OnForgetCheck();
    // Esc and the close box: the code is withdrawn and the program ends.
    void reject() override;
    // Every end withdraws the code.
    void done(int result) override;

    // A fresh login code.
    void MakeSessionCode();
    // Draws the QR picture of the login page into the picture file and shows it.
    bool DrawLoginQrcode();
    QString loginPageAddress() const;

    QString m_strSessionCode;

    QLabel *m_stcHint = nullptr;
    QLineEdit *m_editYonghu = nullptr;
    QLineEdit *m_editMima = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnHelp = nullptr;
    QCheckBox *m_chkForget = nullptr;
    QFrame *m_line = nullptr;
    tavelro::accounts::QrPictureFrame *m_picture = nullptr;
    tavelro::accounts::AccountLogin m_login;

protected:
    // The QR login polls only while its code shows.
    bool polling() const override;
    tavelro::accounts::CodeScan readScan() override;
    QString waitText() const override;
    void confirmed(const tavelro::accounts::CodeScan &scan) override;

private:
    void withdrawCode();

    tavelro::Session &m_session;
};
