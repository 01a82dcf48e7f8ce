/*
 * Runs the operator login at start-up. The operator picks a level from a list and types a number
 * and password, and OperatorLogin decides the outcome. A success sets the session's operator,
 * while too many attempts, or a cancel with nobody logged in, end the program. The hint with the
 * built-in administrator's number shows only while hasDefaultAdminPassword reports true.
 */
#include "dengludlg.h"

#include "accounts/engine/builtinadmin.h"
#include "dialogform.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/process.h"
#include "foundation/session/session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using accounts::OperatorLogin;

CDengluDlg::CDengluDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("用户登录"));
    accounts::form::useDialogFont(this);

    const QString admin = accounts::builtinAdminNumber();
    m_stcHint = accounts::form::colouredLabel(QStringLiteral("***默认工号和密码均为:") + admin,
                                              QColor(0, 0, 255), this);
    // Hidden until OnInitDialog has asked the database, so a failed check leaves it hidden.
    m_stcHint->hide();
    m_cmbJibie = new QComboBox(this);
    // The level is passed on as the item's text, so both the attempt and the session's operator
    // receive "系统管理员" or "一般用户" as shown.
    m_cmbJibie->addItems({ QStringLiteral("系统管理员"), QStringLiteral("一般用户") });
    m_editBianhao = new QLineEdit(this);
    m_editMima = accounts::form::masked(new QLineEdit(this));

    auto *grid = new QGridLayout;
    accounts::form::addRow(grid, QStringLiteral("级   别:"), m_cmbJibie);
    accounts::form::addRow(grid, QStringLiteral("工   号:"), m_editBianhao);
    accounts::form::addRow(grid, QStringLiteral("密   码:"), m_editMima);

    m_btnOk = accounts::form::button(QStringLiteral("登录"), this);
    m_btnOk->setDefault(true);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcHint);
    layout->addLayout(grid);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnCancel }));
    connect(m_btnOk, &QPushButton::clicked, this, &CDengluDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDengluDlg::reject);
}

bool CDengluDlg::OnInitDialog()
{
    // Whatever state an earlier showing left in m_login is dropped, and the level list starts
    // again on its first item.
    m_login = OperatorLogin();
    m_cmbJibie->setCurrentIndex(0);
    bool showHint = false;
    ui::guarded(this, [&] {
        showHint = accounts::hasDefaultAdminPassword(m_session.conn(), m_session.userid());
    });
    // "Both are" holds only while the number and the default password are one text; a service
    // that chose another password does not want it shown.
    if (accounts::builtinAdminNumber() != accounts::builtinAdminPassword())
        showHint = false;
    m_stcHint->setVisible(showHint);
    return true;
}

void CDengluDlg::OnOK()
{
    const QString level = m_cmbJibie->currentText();
    const QString number = m_editBianhao->text();
    OperatorLogin::Result result;
    // When the attempt fails inside guarded, the handler leaves with the dialog open and the
    // session unchanged.
    if (!ui::guarded(this, [&] {
            result = m_login.attempt(m_session.conn(), m_session.userid(), level, number,
                                     m_editMima->text());
        }))
        return;
    switch (result.outcome) {
    case OperatorLogin::Outcome::NumberMissing:
        platform::msg::info(QStringLiteral("请填写用户名编号(工号)!"), this);
        m_editBianhao->setFocus();
        return;
    case OperatorLogin::Outcome::TooManyAttempts:
        platform::msg::warn(QStringLiteral("请不要试图重复登录系统!"), this);
        // Repeated failed logins end the program with code 0 rather than leaving the dialog open.
        platform::exitProcess(0);
    case OperatorLogin::Outcome::Failed:
        platform::msg::loginFailed(
            QStringLiteral(
                "用户名密码错误!请确定选择相应的级别及正确的密码或该员工已设置为登录用户!"),
            this);
        return;
    case OperatorLogin::Outcome::LoggedIn:
        break;
    }
    // The session keeps the typed number and the level's text beside the employee id that the
    // login returned.
    m_session.setOperator({ result.op.ygid, number, level });
    accept();
}

void CDengluDlg::reject()
{
    // With nobody logged in, closing the dialog ends the program; opened while an operator is
    // logged in, it only closes.
    if (!m_session.op().loggedIn())
        platform::exitProcess(0);
    QDialog::reject();
}
