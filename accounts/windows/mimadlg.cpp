/*
 * Lets the logged-in operator change his or her own password through three masked fields.
 * OnInitDialog checks the right and shows the operator's number from the session. OnOK hands the
 * old, new and repeated passwords to changeOperatorPassword, which decides the outcome; the dialog
 * only maps each outcome to a message. It closes with OK only on Changed; every other path leaves
 * it open for another try.
 */
#include "mimadlg.h"
#include "accounts/engine/registration.h"

#include "dialogform.h"
#include "accounts/engine/operatorpassword.h"
#include "rightchecks.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;

CMimaDlg::CMimaDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("修改密码"));
    accounts::form::useDialogFont(this);

    m_stcBianhao = accounts::form::colouredLabel(QString(), QColor(23, 121, 253), this);
    m_editYuan = accounts::form::masked(new QLineEdit(this));
    m_editXin = accounts::form::masked(new QLineEdit(this));
    m_editChongfu = accounts::form::masked(new QLineEdit(this));

    auto *grid = new QGridLayout;
    accounts::form::addRow(grid, QStringLiteral("当前用户:"), m_stcBianhao);
    accounts::form::addRow(grid, QStringLiteral("原密码:"), m_editYuan);
    accounts::form::addRow(grid, QStringLiteral("新密码:"), m_editXin);
    accounts::form::addRow(grid, QStringLiteral("重复新密码:"), m_editChongfu);

    m_btnOk = accounts::form::button(QStringLiteral("修改"), this);
    m_btnOk->setDefault(true);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnCancel }));
    connect(m_btnOk, &QPushButton::clicked, this, &CMimaDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CMimaDlg::reject);
}

bool CMimaDlg::OnInitDialog()
{
    // When the right check fails, the dialog ends as cancelled before any field is filled, so it
    // never shows.
    if (!accounts::checkCommandRight(m_session, accounts::RightPassword)) {
        QDialog::reject();
        return false;
    }
    // The change is always for this number, the session's operator, never one typed in.
    m_stcBianhao->setText(m_session.op().bianhao);
    return true;
}

void CMimaDlg::OnOK()
{
    accounts::PasswordChange outcome;
    // A failed call returns with the fields as typed, so the operator can correct them and press
    // 修改 again.
    if (!ui::guarded(this, [&] {
            outcome = accounts::changeOperatorPassword(m_session.conn(), m_session.userid(),
                                                       m_session.op().bianhao, m_editYuan->text(),
                                                       m_editXin->text(), m_editChongfu->text());
        }))
        return;
    switch (outcome) {
    case accounts::PasswordChange::WrongOldPassword:
        platform::msg::info(QStringLiteral("原密码不正确!"), this);
        return;
    case accounts::PasswordChange::Mismatch:
        platform::msg::info(QStringLiteral("重复新密码与新密码不一致!"), this);
        return;
    case accounts::PasswordChange::Refused:
        // The refusal text is built from the rejected new password. Focus moves to that field so
        // it can be retyped at once.
        platform::msg::info(accounts::passwordRefusal(m_editXin->text()), this);
        m_editXin->setFocus();
        return;
    case accounts::PasswordChange::Changed:
        // Changed leaves the switch for the success message; every other outcome has already
        // returned above.
        break;
    }
    platform::msg::done(QStringLiteral("密码修改成功!"), this);
    accept();
}
