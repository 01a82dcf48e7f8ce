/*
 * Runs the shop-account login on top of ScanWaitDialog. The name and password route goes through
 * m_login.attempt on OK. The QR route shows a picture of the login page address built from a fresh
 * session code; the base class polls readScan while polling() is true and hands a scan to
 * confirmed. Both routes store the account's id with setUserid. done withdraws the code on every
 * ending, and reject withdraws it too before ending the process.
 */
#include "yhdengludlg.h"

#include "dialogform.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/process.h"
#include "foundation/session/session.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using accounts::AccountLogin;

CYhDengluDlg::CYhDengluDlg(Session &session, QWidget *parent)
    : accounts::ScanWaitDialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("用户登录"));
    accounts::form::useDialogFont(this);

    m_stcHint = accounts::form::colouredLabel(
        QStringLiteral("***请填写您注册时的用户名和密码,您也可以扫描二维码登录"), QColor(0, 0, 255),
        this);
    m_editYonghu = new QLineEdit(this);
    m_editMima = accounts::form::masked(new QLineEdit(this));
    auto *grid = new QGridLayout;
    accounts::form::addRow(grid, QStringLiteral("用户名:"), m_editYonghu);
    accounts::form::addRow(grid, QStringLiteral("密  码:"), m_editMima);

    m_btnOk = accounts::form::button(QStringLiteral("登录"), this);
    m_btnOk->setDefault(true);
    m_btnHelp = accounts::form::button(QStringLiteral("视频帮助"), this);
    m_chkForget = new QCheckBox(QStringLiteral("忘记用户名和密码?"), this);
    m_line = new QFrame(this);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_picture = new accounts::QrPictureFrame(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcHint);
    layout->addLayout(grid);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnHelp }));
    layout->addWidget(m_chkForget);
    layout->addWidget(m_line);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    // The window follows the QR part folding in and out.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnOk, &QPushButton::clicked, this, &CYhDengluDlg::OnOK);
    connect(m_btnHelp, &QPushButton::clicked, this, [] { platform::openHelpPage(3, 22); });
    connect(m_chkForget, &QCheckBox::clicked, this, &CYhDengluDlg::OnForgetCheck);
}

CYhDengluDlg::~CYhDengluDlg() = default;

bool CYhDengluDlg::OnInitDialog()
{
    // A fresh AccountLogin on each opening, so whatever it keeps across attempts starts over.
    m_login = AccountLogin();
    MakeSessionCode();
    DrawLoginQrcode();
    m_chkForget->setChecked(false);
    // Applies the unchecked state: name fields live, QR part hidden.
    OnForgetCheck();
    startWaiting();
    return true;
}

void CYhDengluDlg::MakeSessionCode()
{
    m_strSessionCode = accounts::makeLoginCode();
}

QString CYhDengluDlg::loginPageAddress() const
{
    return accounts::loginPageAddress(m_strSessionCode);
}

bool CYhDengluDlg::DrawLoginQrcode()
{
    return m_picture->showCode(loginPageAddress());
}

void CYhDengluDlg::OnForgetCheck()
{
    // Checked means the QR route: 登录 and both name fields are disabled, while the line and the
    // picture show.
    const bool scan = m_chkForget->isChecked();
    m_btnOk->setEnabled(!scan);
    m_editYonghu->setEnabled(!scan);
    m_editMima->setEnabled(!scan);
    m_line->setVisible(scan);
    m_picture->setVisible(scan);
}

void CYhDengluDlg::OnOK()
{
    AccountLogin::Result result;
    // A database failure has been shown already, and the dialog stays open.
    if (!ui::guarded(this, [&] {
            result = m_login.attempt(m_session.accountsConn(), m_editYonghu->text(),
                                     m_editMima->text());
        }))
        return;
    switch (result.outcome) {
    case AccountLogin::Outcome::NameMissing:
        platform::msg::info(QStringLiteral("请填写用户名!"), this);
        m_editYonghu->setFocus();
        return;
    case AccountLogin::Outcome::TooManyAttempts:
        platform::msg::warn(QStringLiteral("请不要试图重复登录系统!"), this);
        // The code is withdrawn before the process ends, as reject also does.
        withdrawCode();
        platform::exitProcess(0);
    case AccountLogin::Outcome::Failed:
        platform::msg::loginFailed(QStringLiteral("用户名或密码错误!"), this);
        return;
    case AccountLogin::Outcome::LoggedIn:
        break;
    }
    // Only LoggedIn reaches this point; the id goes into the session before done ends the dialog.
    m_session.setUserid(result.yhid);
    done(Accepted);
}

bool CYhDengluDlg::polling() const
{
    // The base class reads the code only while the forget box is checked.
    return m_chkForget->isChecked();
}

accounts::CodeScan CYhDengluDlg::readScan()
{
    return accounts::pollLoginCode(m_session.conn(), m_strSessionCode);
}

QString CYhDengluDlg::waitText() const
{
    return QStringLiteral("正在读取手机验证...");
}

void CYhDengluDlg::confirmed(const accounts::CodeScan &scan)
{
    // Stores the scanned account's id the same way OnOK stores a typed login's.
    m_session.setUserid(scan.userid);
}

void CYhDengluDlg::withdrawCode()
{
    ui::guarded(this, [&] { accounts::withdrawLoginCode(m_session.conn(), m_strSessionCode); });
}

void CYhDengluDlg::reject()
{
    // Stops the poll first, so no read runs against the code being withdrawn; the exit code is 1
    // here, against 0 after too many attempts.
    m_timer.stop();
    withdrawCode();
    platform::exitProcess(1);
}

void CYhDengluDlg::done(int result)
{
    // A used or abandoned code must never log anyone in later; at the time-out the sign-up stays
    // open, and only Esc and the close box end the program.
    m_timer.stop();
    withdrawCode();
    accounts::ScanWaitDialog::done(result);
}
