/*
 * Builds the sign-up form and passes its eight texts to accounts::signUp over the session's
 * accounts connection. A refusal shows its message and puts the focus on the field it names.
 * Success stores the new id and closes with OK. The login route closes the dialog through
 * QDialog::reject, so the process keeps running. Esc and the close box reach the overridden reject
 * and end the process.
 */
#include "yhzhucedlg.h"

#include "dialogform.h"
#include "accounts/engine/signup.h"
#include "yhdengludlg.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/process.h"
#include "foundation/session/session.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;

namespace {

// One colour for every hint label beside a field, so the warnings read alike.
const QColor HintColour(167, 52, 3);

} // namespace

CYhZhuceDlg::CYhZhuceDlg(Session &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("用户注册"));
    accounts::form::useDialogFont(this);

    // Each field's kind of edit, and so what it accepts, comes from the shared form helpers and
    // not from this dialog.
    m_editYonghu = accounts::form::alnumEdit(this);
    m_editMendian = accounts::form::shortEdit(this);
    m_editDianhua = accounts::form::shortDigitsEdit(this);
    // Not capped: a password too long is refused whole rather than cut to what the field holds,
    // which its owner could never type at the login.
    m_editMima = accounts::form::masked(new QLineEdit(this));
    m_editChongfu = accounts::form::masked(new QLineEdit(this));
    m_editDizhi = accounts::form::shortEdit(this);
    m_editQq = accounts::form::shortEdit(this);
    m_editEmail = accounts::form::shortEdit(this);

    using accounts::form::addRow;
    using accounts::form::colouredLabel;
    // The five labels marked * are exactly the fields a refusal can point back to in OnOK; the
    // last three carry no mark and no refusal names them.
    auto *grid = new QGridLayout;
    addRow(grid, QStringLiteral("用户名:*"), m_editYonghu,
           colouredLabel(QStringLiteral("用户名不能为中文和标点符号"), HintColour, this));
    addRow(grid, QStringLiteral("门  店:*"), m_editMendian);
    addRow(grid, QStringLiteral("预留手机:*"), m_editDianhua,
           colouredLabel(QStringLiteral("重要:请正确填写您的手机号,验证绑定须用到它"), HintColour,
                         this));
    addRow(
        grid, QStringLiteral("密  码:*"), m_editMima,
        colouredLabel(QStringLiteral("重要:请牢记您的密码,并尽量多位,多店联网须要密码或手机验证"),
                      HintColour, this));
    addRow(grid, QStringLiteral("重复密码:*"), m_editChongfu);
    addRow(grid, QStringLiteral("地  址:"), m_editDizhi);
    addRow(grid, QStringLiteral("QQ:"), m_editQq);
    addRow(grid, QStringLiteral("E_MAIL:"), m_editEmail);

    // As the default button, Enter in any field submits the form.
    m_btnOk = accounts::form::button(QStringLiteral("注册"), this);
    m_btnOk->setDefault(true);
    m_btnHaveAccount = accounts::form::button(QStringLiteral("我有已注册的帐号"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnHaveAccount }));
    connect(m_btnOk, &QPushButton::clicked, this, &CYhZhuceDlg::OnOK);
    connect(m_btnHaveAccount, &QPushButton::clicked, this, &CYhZhuceDlg::OnHaveAccount);
}

void CYhZhuceDlg::OnOK()
{
    // The texts must follow the member order of SignUpForm; they go as typed, untrimmed, and every
    // refusal comes back from signUp.
    const accounts::SignUpForm form { m_editYonghu->text(),  m_editMendian->text(),
                                      m_editDianhua->text(), m_editMima->text(),
                                      m_editChongfu->text(), m_editDizhi->text(),
                                      m_editQq->text(),      m_editEmail->text() };
    accounts::SignUpResult result;
    // If the guarded call fails, the dialog stays open with nothing stored and m_yhid unchanged.
    if (!ui::guarded(this, [&] { result = accounts::signUp(m_session.accountsConn(), form); }))
        return;
    // A refusal keeps the dialog open; SignUpField::None shows the message but leaves the focus
    // where it was.
    if (result.refusal) {
        platform::msg::info(result.refusal.message, this);
        QLineEdit *field = nullptr;
        switch (result.refusal.field) {
        case accounts::SignUpField::UserName:
            field = m_editYonghu;
            break;
        case accounts::SignUpField::ShopName:
            field = m_editMendian;
            break;
        case accounts::SignUpField::Phone:
            field = m_editDianhua;
            break;
        case accounts::SignUpField::Password:
            field = m_editMima;
            break;
        case accounts::SignUpField::PasswordAgain:
            field = m_editChongfu;
            break;
        case accounts::SignUpField::None:
            break;
        }
        if (field)
            field->setFocus();
        return;
    }
    // m_yhid is set only here, just before accept; after the login route it keeps its initial 0.
    m_yhid = result.yhid;
    platform::msg::done(QStringLiteral("用户信息注册成功!"), this);
    accept();
}

void CYhZhuceDlg::OnHaveAccount()
{
    // A login that is not accepted leaves the sign-up open, so the operator can still register.
    CYhDengluDlg login(m_session, this);
    if (platform::runDialog(&login) == QDialog::Accepted)
        QDialog::reject(); // not the program's end: the account is known
}

void CYhZhuceDlg::reject()
{
    // Exit code 1 ends the program; only OnHaveAccount's direct call to QDialog::reject closes
    // this dialog without ending it.
    platform::exitProcess(1);
}
