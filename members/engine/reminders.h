#pragma once
// The member list's reminders: birthdays near today (calendar or lunar), cards about to expire and
// cards already expired. Each finds the matching members of the account for a given day and hands
// the list a condition that narrows it to them. The window and the shape of each reminder (how
// far ahead or back it looks) are settings per account; whether a reminder runs by itself when a
// member list opens is a prompt switch per account. Database failures are thrown as DbError.

#include "foundation/db/sql.h"

#include <QDate>
#include <QList>
#include <QString>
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

// The account's members whose birthday lies in the setting's window around today: "前" today up
// to tian days ahead, "当天" today, "后" tian days ago up to today. Windows cross the turn of the
// year; 29 February counts as 28 February in a common year. Lunar birthdays (nong 1, stored as
// lunar year, month and day) match the days of the window whose lunar month and day they are, a
// leap month counting as the month of its number and a 30th as the last day of a short month;
// outside the lunar calendar's range the day's calendar month and day stand in.
QList<qint64> birthdayMembers(db::Connection &conn, qint64 userid, const ReminderSetting &setting,
                              const QDate &today);
// Cards of a type with validity, not void, expiring from today up to tian days ahead ("当天":
// today), across the turn of the year.
QList<qint64> expiringMembers(db::Connection &conn, qint64 userid, const ReminderSetting &setting,
                              const QDate &today);
// Cards of a type with validity, not void, whose expiry lies before today.
QList<qint64> expiredMembers(db::Connection &conn, qint64 userid, const QDate &today);

// " and a.hyid in (...)" over the member list's query, the ids bound; an empty set matches nobody.
db::Sql memberCondition(const QList<qint64> &hyids);

// The reminder dialog's text for n members found.
QString reminderText(ReminderKind kind, const ReminderSetting &setting, int n);
// The text of the dialog a menu command shows when nobody matches.
QString emptyReminderText(ReminderKind kind);

} // namespace tavelro::members
