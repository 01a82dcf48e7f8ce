/*
 * Builds and runs the start-up's bind prompt. OnInitDialog makes sure the account's switch row
 * exists, the check box writes the switch at once, and the bind button opens the QR dialog. After
 * that dialog is accepted, the employee found on the account's phone is logged in. Every database
 * call runs through ui::guarded with this dialog.
 */
#include "bangdingdlg.h"

#include "erweimadlg.h"
#include "dialogform.h"
#include "accounts/engine/phonebinding.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/icons.h"
#include "foundation/session/session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace tavelro;

CBangdingDlg::CBangdingDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("绑定提示"));
    accounts::form::useDialogFont(this);

    auto *icon = new QLabel(this);
    icon->setPixmap(ui::iconById(163).pixmap(ui::iconSizeById(163)));
    m_stcPrompt = new QLabel(
        QStringLiteral("将您的手机的与系统绑定,绑定成功后您将不需要输入用户名和密码,而是直接通过"
                       "微信扫描二维码直接登录,想详细了解该功能可点击\"视频帮助\",是否继续?"),
        this);
    m_stcPrompt->setWordWrap(true);
    m_chkNoRemind = new QCheckBox(QStringLiteral("以后不再提醒"), this);
    m_btnOk = accounts::form::button(QStringLiteral("绑定"), this);
    m_btnOk->setDefault(true);
    m_btnHelp = accounts::form::button(QStringLiteral("视频帮助"), this);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(m_stcPrompt, 0, 1);
    layout->addWidget(m_chkNoRemind, 1, 1);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk, m_btnHelp, m_btnCancel }), 2, 0, 1, 2);

    connect(m_chkNoRemind, &QCheckBox::clicked, this, &CBangdingDlg::OnNoRemind);
    connect(m_btnOk, &QPushButton::clicked, this, &CBangdingDlg::OnOK);
    connect(m_btnHelp, &QPushButton::clicked, this, [] { platform::openHelpPage(3, 4); });
    connect(m_btnCancel, &QPushButton::clicked, this, &CBangdingDlg::reject);
}

bool CBangdingDlg::OnInitDialog()
{
    // Cleared each time the prompt opens, so the box does not show the stored switch.
    m_chkNoRemind->setChecked(false);
    ui::guarded(this,
                [&] { accounts::ensureBindingPromptSwitch(m_session.conn(), m_session.userid()); });
    return true;
}

void CBangdingDlg::OnNoRemind()
{
    ui::guarded(this, [&] {
        // Writes the box's current state on every click, so unticking it again turns the offer
        // back on.
        accounts::setBindingPromptOff(m_session.conn(), m_session.userid(),
                                      m_chkNoRemind->isChecked());
    });
}

void CBangdingDlg::OnOK()
{
    CErweimaDlg scan(m_session);
    scan.m_mode = CErweimaDlg::Mode::Bind;
    if (platform::runDialog(&scan) == QDialog::Accepted) {
        std::optional<accounts::OperatorRow> op;
        // When the operator lookup fails, the handler returns before accept: the prompt stays open
        // and nobody is logged in.
        if (!ui::guarded(this, [&] {
                op = accounts::operatorWithAccountPhone(m_session.accountsConn(), m_session.conn(),
                                                        m_session.userid());
            }))
            return;
        // Without an employee on the account's phone nobody is logged in here; the operator
        // login that follows at start-up lets one in.
        if (op)
            accounts::becomeOperator(m_session, *op);
    }
    // Reached whatever the QR dialog returned, so closing it unconfirmed still ends the prompt as
    // accepted.
    accept();
}
