#pragma once
// The member list's reminders: birthdays near today (calendar or lunar), cards about to expire and
// cards already expired. Each is a condition over the member list's statement for a given day: the
// reminder dialog counts the members under it, and the list is narrowed by it. No member is read
// into the program to find them, so a reminder costs the same at a thousand members and a million. The window and the shape of each reminder (how
// far ahead or back it looks) are settings per account; whether a reminder runs by itself when a
// member list opens is a prompt switch per account. Database failures are thrown as DbError.

#include "foundation/db/sql.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::members {

enum class ReminderKind { Shengri, Daoqi };

// The kind's name: "会员生日提醒" or "会员到期提醒", the prompt switch's lei and the dialog's
// caption.
QString reminderLei(ReminderKind kind);

inline const QString kTixingQian = QStringLiteral("前");
inline const QString kTixingDangtian = QStringLiteral("当天");
inline const QString kTixingHou = QStringLiteral("后");

struct ReminderSetting
{
    QString tixing; // kTixingQian, kTixingDangtian or (birthdays only) kTixingHou
    int tian = 0;
};

// The account's setting of the kind; none until its dialog was confirmed once.
std::optional<ReminderSetting> readReminderSetting(db::Connection &conn, qint64 userid,
                                                   ReminderKind kind);
// Adds or replaces the account's one row; 0 days always mean "on the day".
void saveReminderSetting(db::Connection &conn, qint64 userid, ReminderKind kind,
                         ReminderSetting setting);

// The opening of a member list asks whether the kind runs by itself; a missing switch is created
// switched on, so it runs.
bool reminderRunsAtOpening(db::Connection &conn, qint64 userid, ReminderKind kind);
bool reminderSilenced(db::Connection &conn, qint64 userid, ReminderKind kind);
// Writes the switch at once; the row is created when the reminder was opened before any list.
void setReminderSilenced(db::Connection &conn, qint64 userid, ReminderKind kind, bool silenced);

// What hy_hy.srmd holds for a birthday: its month * 100 + its day as stored (for a lunar one the
// lunar month and day), null for a day the program cannot read, which no reminder matches. Every
// write of chusheng writes it alongside.
QVariant birthdayKey(const QDate &chusheng);

// The conditions are " and ..." over the member list's statement (a = hy_hy, b = hy_hylei).
//
// Birthdays in the setting's window around today: "前" today up to tian days ahead, "当天" today,
// "后" tian days ago up to today. Windows cross the turn of the year; 29 February counts as 28
// February in a common year. Lunar birthdays (nong 1, stored as lunar year, month and day) match
// the days of the window whose lunar month and day they are, a leap month counting as the month of
// its number and a 30th as the last day of a short month; outside the lunar calendar's range the
// day's calendar month and day stand in.
db::Sql birthdayCondition(const ReminderSetting &setting, const QDate &today);
// Cards of a type with validity, not void, expiring from today up to tian days ahead ("当天":
// today), across the turn of the year.
db::Sql expiringCondition(const ReminderSetting &setting, const QDate &today);
// Cards of a type with validity, not void, whose expiry lies before today.
db::Sql expiredCondition(const QDate &today);

// The reminder dialog's text for n members found.
QString reminderText(ReminderKind kind, const ReminderSetting &setting, int n);
// The text of the dialog a menu command shows when nobody matches.
QString emptyReminderText(ReminderKind kind);

} // namespace tavelro::members
