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

    // The birthday's day in the given year; 29 February falls on 28 February in a common year.
    QDate inYear(int year, int month, int day)
    {
        const QDate d(year, month, day);
        return d.isValid() ? d : QDate(year, month, day - 1);
    }

    bool calendarBirthdayIn(const QDate &born, const QDate &first, const QDate &last)
    {
        // The window may start in last year and end in next year.
        for (int year = first.year(); year <= last.year(); ++year) {
            const QDate d = inYear(year, born.month(), born.day());
            if (d >= first && d <= last)
                return true;
        }
        return false;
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

    QList<qint64> ids(db::Recordset rs)
    {
        QList<qint64> result;
        for (; !rs.atEnd(); rs.next())
            result.append(rs.integer(u"hyid"));
        return result;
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

// The birthdays are compared here rather than in the statement: the lunar ones need the lunar
// calendar, and the same arithmetic then serves both back ends alike.
QList<qint64> birthdayMembers(db::Connection &conn, qint64 userid, const ReminderSetting &setting,
                              const QDate &today)
{
    const auto [first, last] = window(setting, today);
    std::optional<QSet<int>> lunar; // only worked out when a lunar birthday comes up
    QList<qint64> result;
    db::Recordset rs = conn.GetRecordset(Sql("select hyid,chusheng,nong from hy_hy where userid=? "
                                             "and chusheng is not null order by hyid",
                                             { userid }));
    for (; !rs.atEnd(); rs.next()) {
        const QDate born = rs.date(u"chusheng");
        if (!born.isValid())
            continue;
        bool found = false;
        if (rs.integer(u"nong") == 1) {
            if (!lunar)
                lunar = lunarDays(first, last);
            found = lunar->contains(key(born.month(), born.day()));
        } else {
            found = calendarBirthdayIn(born, first, last);
        }
        if (found)
            result.append(rs.integer(u"hyid"));
    }
    return result;
}

QList<qint64> expiringMembers(db::Connection &conn, qint64 userid, const ReminderSetting &setting,
                              const QDate &today)
{
    const QDate last = setting.tixing == kTixingQian
        ? today.addDays(std::clamp(setting.tian, 0, MaxWindowDays))
        : today;
    return ids(conn.GetRecordset(Sql(
        "select a.hyid from hy_hy a join hy_hylei b on b.lid=a.lid where a.userid=? and b.daoqi=1"
        " and coalesce(a.zuofei,0)<>1 and a.daoqi>=? and a.daoqi<=? order by a.hyid",
        { userid, today, last })));
}

QList<qint64> expiredMembers(db::Connection &conn, qint64 userid, const QDate &today)
{
    return ids(conn.GetRecordset(Sql(
        "select a.hyid from hy_hy a join hy_hylei b on b.lid=a.lid where a.userid=? and b.daoqi=1"
        " and coalesce(a.zuofei,0)<>1 and a.daoqi<? order by a.hyid",
        { userid, today })));
}

// The matching members go to the list by id: the windows are worked out above, and a list of
// bound ids reads the same on both back ends.
Sql memberCondition(const QList<qint64> &hyids)
{
    if (hyids.isEmpty())
        return Sql(" and 1=0");
    Sql sql(" and a.hyid in (?", { hyids.first() });
    for (qsizetype i = 1; i < hyids.size(); ++i)
        sql += Sql(",?", { hyids.at(i) });
    return sql + Sql(")");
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
