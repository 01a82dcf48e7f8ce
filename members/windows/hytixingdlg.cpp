/*
 * Implements the reminder dialog that tells the operator how many members match a reminder,
 * together with the functions that decide when it appears. runReminder reads the account's
 * setting, builds today's condition for the kind, counts the members and shows the dialog only
 * when the count is not zero. On 查看 it passes the same condition to the show callback. The 下次不再提示
 * box writes its switch as soon as it is clicked, and 设置 opens the settings dialog. The opening
 * run goes through both kinds in order, checking each switch. The menu command first asks for a
 * missing setting and reports an empty result with the same dialog.
 */
#include "hytixingdlg.h"
#include "hyshengridlg.h"

#include "accounts/windows/dialogform.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/platform/clock.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "members/engine/memberlist.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace tavelro;
using members::ReminderKind;

CHytixingDlg::CHytixingDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("生日提醒对话框"));
    accounts::form::useDialogFont(this);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_lblText = new QLabel(this);
    m_lblText->setWordWrap(true);
    m_chkNoMore = new QCheckBox(QStringLiteral("下次不再提示"), this);
    m_btnView = accounts::form::button(QStringLiteral("查看"), this);
    m_btnView->setDefault(true);
    m_btnCancel = accounts::form::button(QStringLiteral("取消"), this);
    m_btnSettings = accounts::form::button(QStringLiteral("设置"), this);

    auto *message = new QHBoxLayout;
    message->addWidget(icon, 0, Qt::AlignTop);
    message->addWidget(m_lblText, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_chkNoMore);
    bottom->addStretch();
    bottom->addWidget(m_btnSettings);
    bottom->addWidget(m_btnView);
    bottom->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addLayout(bottom);

    // 查看 accepts the dialog, and runReminderDialog turns that into true.
    connect(m_btnView, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSettings, &QPushButton::clicked, this, ui::guard(this, &CHytixingDlg::OnSettings));
    connect(m_chkNoMore, &QCheckBox::clicked, this, ui::guard(this, &CHytixingDlg::OnNoMoreCheck));
}

ReminderKind CHytixingDlg::kind() const
{
    // The kind comes from the caption text: only the birthday kind's text gives Shengri, and any
    // other text counts as expiry. m_strLei must therefore be set before the dialog runs.
    return m_strLei == members::reminderLei(ReminderKind::Shengri) ? ReminderKind::Shengri
                                                                   : ReminderKind::Daoqi;
}

bool CHytixingDlg::OnInitDialog()
{
    // The constructor's caption lasts only until here; the opener's kind text replaces it.
    setWindowTitle(m_strLei);
    m_lblText->setText(m_strText);
    // The guard's result is ignored. If the read fails, m_bNoMore keeps its earlier value (false
    // unless the opener set it) and the dialog still opens.
    ui::guarded(this, [&] {
        m_bNoMore = members::reminderSilenced(m_session.conn(), m_session.userid(), kind());
    });
    m_chkNoMore->setChecked(m_bNoMore);
    return true;
}

void CHytixingDlg::OnNoMoreCheck()
{
    m_bNoMore = m_chkNoMore->isChecked();
    // The switch is stored at once, not when the dialog closes, so it holds even if the dialog
    // then ends with 取消.
    members::setReminderSilenced(m_session.conn(), m_session.userid(), kind(), m_bNoMore);
}

void CHytixingDlg::OnSettings()
{
    members::runReminderSettings(m_session, this, kind());
    // Ending as cancelled keeps show from being called; a setting changed in the settings dialog
    // counts from the next reminder run.
    reject();
}

namespace tavelro::members {

namespace {

    // The count dialog, or the empty-result one; true when it ended with 查看.
    bool runReminderDialog(Session &session, QWidget *parent, ReminderKind kind,
                           const QString &text)
    {
        CHytixingDlg dlg(session, parent);
        dlg.m_strLei = reminderLei(kind);
        dlg.m_strText = text;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    }

} // namespace

bool runReminder(Session &session, QWidget *parent, ReminderKind kind, const ShowMembers &show)
{
    std::optional<ReminderSetting> setting;
    db::Sql condition;
    int found = 0;
    // A failure inside the guard leaves read false, and the function then returns false just as
    // when nobody matches.
    const bool read = ui::guarded(parent, [&] {
        setting = readReminderSetting(session.conn(), session.userid(), kind);
        // With no setting, found stays 0 and the dialog never shows.
        if (!setting)
            return;
        const QDate today = platform::today();
        condition = kind == ReminderKind::Shengri ? birthdayCondition(*setting, today)
                                                  : expiringCondition(*setting, today);
        found = countMembers(session.conn(), session.userid(), condition);
    });
    if (!read || found == 0)
        return false;
    // show may be an empty std::function, so it is called only when set. The condition is the one
    // that produced the count.
    if (runReminderDialog(session, parent, kind, reminderText(kind, *setting, found)) && show)
        show(condition);
    return true;
}

void runOpeningReminders(Session &session, QWidget *parent, ShowMembers show)
{
    // Birthday comes first and expiry second; each kind is checked against its own switch.
    for (ReminderKind kind : { ReminderKind::Shengri, ReminderKind::Daoqi }) {
        bool runs = false;
        // A failed switch read ends the whole run, so a failure on the birthday kind skips the
        // expiry one too.
        if (!ui::guarded(parent, [&] {
                runs = reminderRunsAtOpening(session.conn(), session.userid(), kind);
            }))
            return;
        if (runs)
            runReminder(session, parent, kind, show);
    }
}

void runReminderCommand(Session &session, QWidget *parent, ReminderKind kind,
                        const ShowMembers &show)
{
    bool missing = false;
    if (!ui::guarded(parent, [&] {
            missing = !readReminderSetting(session.conn(), session.userid(), kind);
        }))
        return;
    // If the operator closes the settings dialog without saving, runReminder finds no setting and
    // returns false, and the empty-result dialog below still appears.
    if (missing)
        runReminderSettings(session, parent, kind);
    // Asked for from the menu, an empty result is said every time, not only the first.
    if (!runReminder(session, parent, kind, show))
        runReminderDialog(session, parent, kind, emptyReminderText(kind));
}

void showExpiredCards(const ShowMembers &show)
{
    // The expired condition is built for today and listed directly, with no count and no dialog.
    if (show)
        show(expiredCondition(platform::today()));
}

} // namespace tavelro::members
