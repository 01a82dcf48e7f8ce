#include "reminders.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/nongli.h"

#include <QSet>

#include <optional>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    using db::Sql;

    // Beyond a year every day is in the window anyway; the bound keeps the day loop short.
    constexpr int MaxWindowDays = 366;

    Sql settingTable(ReminderKind kind)
    {
        return kind == ReminderKind::Shengri ? Sql("hy_hyshengri") : Sql("hy_hydaoqi");
    }

    QString settingTableName(ReminderKind kind)
    {
        return kind == ReminderKind::Shengri ? u"hy_hyshengri"_s : u"hy_hydaoqi"_s;
    }

    // The first and last day of the setting's window around today.
    std::pair<QDate, QDate> window(const ReminderSetting &setting, const QDate &today)
    {
        const int days = std::clamp(setting.tian, 0, MaxWindowDays);
        if (setting.tixing == kTixingQian)
            return { today, today.addDays(days) };
        if (setting.tixing == kTixingHou)
            return { today.addDays(-days), today };
        return { today, today };
    }

    int key(int month, int day)
    {
        return month * 100 + day;
    }

    // The lunar month and day of every day of the window, as month * 100 + day. A 29th that
    // ends its month also stands for the 30th, so that a birthday on the 30th is not skipped in
    // the years its month is short.
    QSet<int> lunarDays(const QDate &first, const QDate &last)
    {
        const CNongli nongli;
        QSet<int> keys;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            CNongli::Date lunar;
            int leap = 0;
            if (!nongli.ToLunar(d, &lunar, &leap)) {
                keys.insert(key(d.month(), d.day()));
                continue;
            }
            keys.insert(key(lunar.month, lunar.day));
            CNongli::Date next;
            if (lunar.day == 29 && nongli.ToLunar(d.addDays(1), &next, &leap) && next.day == 1)
                keys.insert(key(lunar.month, 30));
        }
        return keys;
    }

    // The calendar month and day of every day of the window, as month * 100 + day. A 28
    // February of a common year also stands for the 29th, on which nobody's birthday comes then.
    QSet<int> calendarDays(const QDate &first, const QDate &last)
    {
        QSet<int> keys;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            keys.insert(key(d.month(), d.day()));
            if (d.month() == 2 && d.day() == 28 && !QDate::isLeapYear(d.year()))
                keys.insert(key(2, 29));
        }
        return keys;
    }

    // "(?,?,...)" over the keys, in order so that the same window gives the same statement.
    Sql keyList(const QSet<int> &keys)
    {
        QList<int> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        Sql sql("(");
        for (qsizetype i = 0; i < sorted.size(); ++i)
            sql += i ? Sql(",?", { sorted.at(i) }) : Sql("?", { sorted.at(i) });
        return sql + Sql(")");
    }

    // The card types with validity, cards not void.
    Sql expiryBase()
    {
        return Sql(" and b.daoqi=1 and coalesce(a.zuofei,0)<>1");
    }

} // namespace

QString reminderLei(ReminderKind kind)
{
    return kind == ReminderKind::Shengri ? u"会员生日提醒"_s : u"会员到期提醒"_s;
}

std::optional<ReminderSetting> readReminderSetting(db::Connection &conn, qint64 userid,
                                                   ReminderKind kind)
{
    db::Recordset rs = conn.GetRecordset(Sql("select tixing,tian from ") + settingTable(kind)
                                         + Sql(" where userid=?", { userid }));
    if (rs.atEnd())
        return std::nullopt;
    return ReminderSetting { rs.text(u"tixing"), int(rs.integer(u"tian")) };
}

void saveReminderSetting(db::Connection &conn, qint64 userid, ReminderKind kind,
                         ReminderSetting setting)
{
    if (setting.tian == 0)
        setting.tixing = kTixingDangtian;
    if (conn.ExecuteSql(
            Sql("update ") + settingTable(kind)
            + Sql(" set tixing=?,tian=? where userid=?", { setting.tixing, setting.tian, userid }))
        == 0)
        conn.Insert(
            settingTableName(kind),
            { { "userid", userid }, { "tixing", setting.tixing }, { "tian", setting.tian } });
}

bool reminderRunsAtOpening(db::Connection &conn, qint64 userid, ReminderKind kind)
{
    db::Recordset rs = conn.GetRecordset(
        Sql("select caozuo from hy_tishi where lei=? and userid=?", { reminderLei(kind), userid }));
    if (rs.atEnd()) {
        conn.Insert(u"hy_tishi"_s,
                    { { "userid", userid }, { "lei", reminderLei(kind) }, { "caozuo", 0 } });
        return true;
    }
    return rs.integer(u"caozuo") == 0;
}

bool reminderSilenced(db::Connection &conn, qint64 userid, ReminderKind kind)
{
    return !conn.GetRecordset(Sql("select tsid from hy_tishi where lei=? and caozuo=1 and userid=?",
                                  { reminderLei(kind), userid }))
                .atEnd();
}

void setReminderSilenced(db::Connection &conn, qint64 userid, ReminderKind kind, bool silenced)
{
    const int caozuo = silenced ? 1 : 0;
    if (conn.ExecuteSql(Sql("update hy_tishi set caozuo=? where lei=? and userid=?",
                            { caozuo, reminderLei(kind), userid }))
        == 0)
        conn.Insert(u"hy_tishi"_s,
                    { { "userid", userid }, { "lei", reminderLei(kind) }, { "caozuo", caozuo } });
}

QVariant birthdayKey(const QDate &chusheng)
{
    return chusheng.isValid() ? QVariant(key(chusheng.month(), chusheng.day()))
                              : QVariant(QMetaType::fromType<int>());
}

// The birthdays are matched by the stored month and day of each member: a few keys per day of the
// window, worked out here where the lunar calendar is, and looked up through the index on
// (userid, srmd). The first list holds every key of the window so that the index narrows the
// members before the calendar of each is told apart.
Sql birthdayCondition(const ReminderSetting &setting, const QDate &today)
{
    const auto [first, last] = window(setting, today);
    const QSet<int> calendar = calendarDays(first, last);
    const QSet<int> lunar = lunarDays(first, last);
    return Sql(" and a.srmd in ") + keyList(calendar + lunar) + Sql(" and (a.nong=1 and a.srmd in ")
        + keyList(lunar) + Sql(" or coalesce(a.nong,0)<>1 and a.srmd in ") + keyList(calendar)
        + Sql(")");
}

Sql expiringCondition(const ReminderSetting &setting, const QDate &today)
{
    const QDate last = setting.tixing == kTixingQian
        ? today.addDays(std::clamp(setting.tian, 0, MaxWindowDays))
        : today;
    return expiryBase() + Sql(" and a.daoqi>=? and a.daoqi<=?", { today, last });
}

Sql expiredCondition(const QDate &today)
{
    return expiryBase() + Sql(" and a.daoqi<?", { today });
}

QString reminderText(ReminderKind kind, const ReminderSetting &setting, int n)
{
    const QString count = QString::number(n);
    const QString tian = QString::number(setting.tian);
    if (kind == ReminderKind::Shengri) {
        if (setting.tixing == kTixingQian)
            return tian + u"天以内有"_s + count + u"名会员即将过生日!"_s;
        if (setting.tixing == kTixingHou)
            return u"有"_s + count + u"名会员在不到"_s + tian + u"天前过生日!"_s;
        return u"今天有"_s + count + u"名会员过生日!"_s;
    }
    if (setting.tixing == kTixingQian)
        return tian + u"天以内有"_s + count + u"名会员即将到期!"_s;
    return u"今天有"_s + count + u"名会员到期!"_s;
}

QString emptyReminderText(ReminderKind kind)
{
    return kind == ReminderKind::Shengri
        ? u"当前还没有过生日或即将过生日的会员,您可以通过设置重新设定会员生日提醒!"_s
        : u"当前还没有已到期或即将到期的会员,您可以通过设置重新设定会员到期提醒!"_s;
}

} // namespace tavelro::members
