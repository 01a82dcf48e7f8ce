#pragma once
// The member list's reminders on screen: the reminder dialog with the count, and the runs that
// the list starts when it opens and from its menu. The list is reached only through the callback
// `show`, which 查看 calls with the condition that narrows it to the members found.

#include "members/engine/reminders.h"

#include "foundation/db/sql.h"
#include "foundation/ui/dialog.h"

#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavelro {
class Session;
}

// The reminder dialog. Its opener sets m_strLei (the kind, also the caption) and m_strText and
// runs it: 查看 ends it with OK, 取消, closing and 设置 with Cancel. 下次不再提示 is written the
// moment it is clicked.
class CHytixingDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    explicit CHytixingDlg(tavelro::Session &session, QWidget *parent = nullptr);

    bool OnInitDialog() override;
    void OnNoMoreCheck();
    // Runs the settings dialog of the kind, then ends as cancelled.
    void OnSettings();

    QString m_strLei;
    QString m_strText;
    bool m_bNoMore = false;

    QLabel *m_lblText = nullptr;
    QCheckBox *m_chkNoMore = nullptr;
    QPushButton *m_btnView = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnSettings = nullptr;

private:
    tavelro::members::ReminderKind kind() const;

    tavelro::Session &m_session;
};

namespace tavelro::members {

using ShowMembers = std::function<void(const db::Sql &condition)>;

// One reminder of the kind for today: without a setting, or when nobody matches, nothing is
// shown; otherwise the count dialog, whose 查看 hands the members' condition to show. True when
// the count dialog ran.
bool runReminder(Session &session, QWidget *parent, ReminderKind kind, const ShowMembers &show);

// The member list's opening: the birthday, then the expiry reminder, each unless the account
// switched it off (下次不再提示). A missing switch is created on.
void runOpeningReminders(Session &session, QWidget *parent, ShowMembers show);

// The menu's 生日提醒 and 到期提醒: without a setting its dialog comes first; the reminder runs
// whatever the switch says, and says so when nobody matches.
void runReminderCommand(Session &session, QWidget *parent, ReminderKind kind,
                        const ShowMembers &show);

// The menu's 过期提醒: the cards already expired, listed at once, without a dialog.
void showExpiredCards(const ShowMembers &show);

} // namespace tavelro::members
