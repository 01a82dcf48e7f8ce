// The member reminders on fixed days, on both back ends: birthday windows through the turn of the
// year and over 29 February, lunar birthdays against the lunar calendar, expiry and expired cards,
// the settings and the prompt switches.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/cursor.h"
#include "foundation/util/nongli.h"
#include "members/engine/memberlist.h"
#include "members/engine/reminders.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

struct Fixture : test::Shop
{
    int cards = 0;
    int types = 0;

    qint64 addType(bool validity)
    {
        return addCardType(u"卡类%1"_s.arg(++types), { { "daoqi", validity ? 1 : 0 } });
    }
    using Shop::addMember;
    // The birthday goes in with its key, as every write of the program stores it.
    qint64 addMember(qint64 lid, const QDate &chusheng, bool nong, const QDate &daoqi = {},
                     bool zuofei = false)
    {
        db::Connection::Values values { { "ming", u"会员"_s },
                                        { "nong", nong ? 1 : 0 },
                                        { "zuofei", zuofei ? 1 : 0 } };
        if (chusheng.isValid())
            values.push_back({ "chusheng", chusheng });
        values.push_back({ "srmd", birthdayKey(chusheng) });
        if (daoqi.isValid())
            values.push_back({ "daoqi", daoqi });
        return addMember(lid, u"K%1"_s.arg(++cards), values);
    }
    // The members the member list shows under the condition; its count agrees.
    QList<qint64> listed(const db::Sql &condition)
    {
        QList<qint64> result;
        db::Recordset rs = conn.GetRecordset(memberListSelect(userid, true) + condition
                                             + db::Cursor::orderBy(memberListKey()));
        for (; !rs.atEnd(); rs.next())
            result.append(rs.integer(u"hyid"));
        if (countMembers(conn, userid, condition) != result.size())
            return { -1 };
        return result;
    }
};

// The calendar day of a lunar month and day in the lunar year that starts in the given calendar
// year, found by asking the lunar calendar day by day.
QDate solarOf(int year, int month, int day, bool leapMonth)
{
    const CNongli nongli;
    for (QDate d(year, 1, 20); d.year() <= year + 1; d = d.addDays(1)) {
        CNongli::Date l;
        int leap = 0;
        if (nongli.ToLunar(d, &l, &leap) && l.year == year && l.month == month && l.day == day
            && (leap == 1) == leapMonth)
            return d;
    }
    return {};
}

// How a lunar member born on the day is stored: the lunar month and day in a date.
QDate lunarKey(const QDate &day)
{
    CNongli::Date l;
    int leap = 0;
    if (!CNongli().ToLunar(day, &l, &leap))
        return {};
    return QDate(2000, l.month, l.day); // a leap year, so that any 29th of the 2nd month fits
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Calendar birthdays (nong 0) and lunar ones (nong 1, stored as the lunar month and day).
    void birthdays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("tixing");
        QTest::addColumn<int>("tian");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<bool>("nong");
        QTest::addColumn<bool>("found");
        const QString qian = kTixingQian, hou = kTixingHou, dangtian = kTixingDangtian;
        QTest::newRow("28 Dec, 2 Jan ahead")
            << QDate(2026, 12, 28) << qian << 7 << QDate(1990, 1, 2) << false << true;
        QTest::newRow("25 Dec, 31 Dec ahead")
            << QDate(2026, 12, 25) << qian << 7 << QDate(1990, 12, 31) << false << true;
        QTest::newRow("25 Dec, 2 Jan too far")
            << QDate(2026, 12, 25) << qian << 7 << QDate(1990, 1, 2) << false << false;
        QTest::newRow("ahead, yesterday")
            << QDate(2026, 6, 10) << qian << 7 << QDate(1990, 6, 9) << false << false;
        QTest::newRow("2 Jan, 31 Dec back")
            << QDate(2027, 1, 2) << hou << 3 << QDate(1990, 12, 31) << false << true;
        QTest::newRow("2 Jan, 29 Dec too far")
            << QDate(2027, 1, 2) << hou << 3 << QDate(1990, 12, 29) << false << false;
        QTest::newRow("back, tomorrow")
            << QDate(2026, 6, 10) << hou << 3 << QDate(1990, 6, 11) << false << false;
        QTest::newRow("on the day")
            << QDate(2026, 6, 10) << dangtian << 0 << QDate(1990, 6, 10) << false << true;
        QTest::newRow("29 Feb on 28 Feb, common")
            << QDate(2027, 2, 28) << dangtian << 0 << QDate(2000, 2, 29) << false << true;
        QTest::newRow("29 Feb not on 1 Mar, common")
            << QDate(2027, 3, 1) << dangtian << 0 << QDate(2000, 2, 29) << false << false;
        QTest::newRow("29 Feb on 29 Feb, leap")
            << QDate(2028, 2, 29) << dangtian << 0 << QDate(2000, 2, 29) << false << true;
        QTest::newRow("29 Feb not on 28 Feb, leap")
            << QDate(2028, 2, 28) << dangtian << 0 << QDate(2000, 2, 29) << false << false;
        QTest::newRow("28 Feb not on 29 Feb, leap")
            << QDate(2028, 2, 29) << dangtian << 0 << QDate(1990, 2, 28) << false << false;
        QTest::newRow("29 Feb ahead, common")
            << QDate(2027, 2, 26) << qian << 3 << QDate(2000, 2, 29) << false << true;
        QTest::newRow("29 Feb back from 1 Mar, common")
            << QDate(2027, 3, 1) << hou << 1 << QDate(2000, 2, 29) << false << true;
        QTest::newRow("29 Feb back from 1 Mar, leap")
            << QDate(2028, 3, 1) << hou << 1 << QDate(2000, 2, 29) << false << true;
        QTest::newRow("a year ahead takes everyone")
            << QDate(2026, 6, 10) << qian << 400 << QDate(1990, 6, 9) << false << true;

        // A lunar birthday follows the lunar calendar's day; the calendar day of the same
        // numbers does not count, nor does a lunar day for a calendar birthday.
        const QDate midAutumn = solarOf(2026, 8, 15, false);
        QTest::newRow("lunar, on the day")
            << midAutumn << dangtian << 0 << QDate(1990, 8, 15) << true << true;
        QTest::newRow("lunar, the day before")
            << midAutumn.addDays(-1) << dangtian << 0 << QDate(1990, 8, 15) << true << false;
        QTest::newRow("lunar, not on the calendar day")
            << QDate(2026, 8, 15) << dangtian << 0 << QDate(1990, 8, 15) << true << false;
        QTest::newRow("calendar, not on the lunar day")
            << midAutumn << dangtian << 0 << QDate(1990, 8, 15) << false << false;
        QTest::newRow("lunar, 3 days back")
            << midAutumn.addDays(3) << hou << 3 << QDate(1990, 8, 15) << true << true;
        QTest::newRow("lunar, 4 days back")
            << midAutumn.addDays(4) << hou << 3 << QDate(1990, 8, 15) << true << false;
        QTest::newRow("lunar 29/2 not on 28 Feb, common")
            << QDate(2027, 2, 28) << dangtian << 0 << QDate(2000, 2, 29) << true << false;

        // The lunar new year of 2027 falls in February: a window from late January reaches it.
        const QDate spring = solarOf(2027, 1, 1, false);
        QTest::newRow("lunar new year, 7 days ahead")
            << spring.addDays(-7) << qian << 7 << QDate(1990, 1, 1) << true << true;
        QTest::newRow("lunar new year, 8 days ahead")
            << spring.addDays(-8) << qian << 7 << QDate(1990, 1, 1) << true << false;
        // The lunar day of 2 January, from a window that starts in the old calendar year.
        QTest::newRow("lunar, across the turn of the year")
            << QDate(2026, 12, 28) << qian << 7 << lunarKey(QDate(2027, 1, 2)) << true << true;

        // A birthday on the 30th comes on the 29th when its month is short that year.
        const CNongli nongli;
        for (QDate d(2026, 3, 1); d.year() < 2028; d = d.addDays(1)) {
            CNongli::Date l, next;
            int leap = 0, nextLeap = 0;
            if (nongli.ToLunar(d, &l, &leap) && !leap && l.month != 2 && l.day == 29
                && nongli.ToLunar(d.addDays(1), &next, &nextLeap) && next.day == 1) {
                QTest::newRow("lunar 30th, short month's 29th")
                    << d << dangtian << 0 << QDate(1990, l.month, 30) << true << true;
                QTest::newRow("lunar 29th, short month's 29th")
                    << d << dangtian << 0 << QDate(1990, l.month, 29) << true << true;
                break;
            }
        }

        // A year whose 8th month repeats: the birthday comes on both 15ths.
        QDate leapDay;
        int year = 2025;
        for (; year <= CNongli::LastYear && !leapDay.isValid(); ++year)
            leapDay = solarOf(year, 8, 15, true);
        QTest::newRow("lunar, leap month")
            << leapDay << dangtian << 0 << QDate(1990, 8, 15) << true << true;
        QTest::newRow("lunar, the month before the leap one")
            << solarOf(year - 1, 8, 15, false) << dangtian << 0 << QDate(1990, 8, 15) << true
            << true;
        // Beyond the lunar calendar the calendar day stands in.
        QTest::newRow("lunar, beyond the calendar")
            << QDate(CNongli::LastYear + 2, 5, 3) << dangtian << 0 << QDate(1990, 5, 3) << true
            << true;
    }

    void birthdays()
    {
        QFETCH(QDate, today);
        QFETCH(QString, tixing);
        QFETCH(int, tian);
        QFETCH(QDate, born);
        QFETCH(bool, nong);
        QFETCH(bool, found);
        QVERIFY(today.isValid());
        Fixture f;
        const qint64 lid = f.addType(false);
        const qint64 hyid = f.addMember(lid, born, nong);
        f.addMember(lid, {}, nong); // no birthday: never reminded
        const QList<qint64> expected = found ? QList<qint64> { hyid } : QList<qint64> {};
        QCOMPARE(f.listed(birthdayCondition({ tixing, tian }, today)), expected);
    }

    void expiry_data()
    {
        QTest::addColumn<bool>("validity");
        QTest::addColumn<bool>("zuofei");
        QTest::addColumn<QDate>("daoqi");
        QTest::addColumn<QString>("tixing");
        QTest::addColumn<bool>("expiring");
        QTest::addColumn<bool>("expired"); // today is 30 December 2026
        const QString qian = kTixingQian, dangtian = kTixingDangtian;
        QTest::newRow("2 Jan, 7 days ahead")
            << true << false << QDate(2027, 1, 2) << qian << true << false;
        QTest::newRow("8 Jan, too far")
            << true << false << QDate(2027, 1, 8) << qian << false << false;
        QTest::newRow("today, on the day")
            << true << false << QDate(2026, 12, 30) << dangtian << true << false;
        QTest::newRow("tomorrow, on the day")
            << true << false << QDate(2026, 12, 31) << dangtian << false << false;
        QTest::newRow("yesterday") << true << false << QDate(2026, 12, 29) << qian << false << true;
        QTest::newRow("void, soon") << true << true << QDate(2027, 1, 2) << qian << false << false;
        QTest::newRow("void, past") << true << true << QDate(2026, 1, 2) << qian << false << false;
        QTest::newRow("no validity, past")
            << false << false << QDate(2020, 1, 1) << qian << false << false;
        QTest::newRow("no validity, soon")
            << false << false << QDate(2026, 12, 31) << qian << false << false;
    }

    void expiry()
    {
        QFETCH(bool, validity);
        QFETCH(bool, zuofei);
        QFETCH(QDate, daoqi);
        QFETCH(QString, tixing);
        QFETCH(bool, expiring);
        QFETCH(bool, expired);
        const QDate today(2026, 12, 30);
        Fixture f;
        const qint64 hyid = f.addMember(f.addType(validity), {}, false, daoqi, zuofei);
        f.addMember(f.addType(true), {}, false); // validity without a date: neither
        const QList<qint64> just { hyid };
        QCOMPARE(f.listed(expiringCondition({ tixing, 7 }, today)),
                 expiring ? just : QList<qint64> {});
        QCOMPARE(f.listed(expiredCondition(today)), expired ? just : QList<qint64> {});
    }

    // More members than one statement could name: the count and the list come from the
    // condition, so they cover every one of them.
    void manyMatches()
    {
        constexpr int Matching = 70001;
        const QDate today(2026, 12, 30);
        const QDate born(1990, 12, 30);
        Fixture f;
        const qint64 lid = f.addType(true);
        f.conn.ExecuteSql(db::Sql("with recursive n(i) as (select cast(1 as bigint) union all"
                                  " select i+1 from n where i<?)"
                                  " insert into hy_hy (userid,lid,bianhao,ming,nong,chusheng,srmd,daoqi)"
                                  " select ?,?,'M'||i,'会员',0,?,?,? from n",
                                  { Matching, f.userid, lid, born, birthdayKey(born),
                                    today.addDays(3) }));
        f.addMember(lid, born.addDays(1), false, today.addDays(8)); // neither
        const db::Sql conditions[] = { birthdayCondition({ kTixingDangtian, 0 }, today),
                                       expiringCondition({ kTixingQian, 7 }, today) };
        for (const db::Sql &condition : conditions) {
            QCOMPARE(countMembers(f.conn, f.userid, condition), Matching);
            db::Cursor list = f.conn.openCursor(memberListSelect(f.userid, true) + condition,
                                                memberListKey());
            while (!list.atEnd())
                list.fetch(5000);
            QCOMPARE(list.fetched(), Matching);
        }
    }

    void settings()
    {
        Fixture f;
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        for (ReminderKind kind : { ReminderKind::Shengri, ReminderKind::Daoqi }) {
            QVERIFY(!readReminderSetting(f.conn, f.userid, kind));
            saveReminderSetting(f.conn, f.userid, kind, { kTixingQian, 7 });
            saveReminderSetting(f.conn, other, kind, { kTixingQian, 3 });
            std::optional<ReminderSetting> s = readReminderSetting(f.conn, f.userid, kind);
            QVERIFY(s);
            QCOMPARE(s->tixing, kTixingQian);
            QCOMPARE(s->tian, 7);
            // 0 days mean on the day, and the row is replaced, not added.
            saveReminderSetting(f.conn, f.userid, kind, { kTixingQian, 0 });
            s = readReminderSetting(f.conn, f.userid, kind);
            QCOMPARE(s->tixing, kTixingDangtian);
            QCOMPARE(s->tian, 0);
            QCOMPARE(readReminderSetting(f.conn, other, kind)->tian, 3);
        }
        QCOMPARE(f.conn
                     .GetRecordset(
                         db::Sql("select userid from hy_hyshengri where userid=?", { f.userid }))
                     .size(),
                 1);
    }

    // A missing switch is created on; silencing one kind leaves the other running.
    void promptSwitches()
    {
        Fixture f;
        QVERIFY(!reminderSilenced(f.conn, f.userid, ReminderKind::Shengri));
        QVERIFY(reminderRunsAtOpening(f.conn, f.userid, ReminderKind::Shengri));
        QVERIFY(reminderRunsAtOpening(f.conn, f.userid, ReminderKind::Shengri));
        setReminderSilenced(f.conn, f.userid, ReminderKind::Shengri, true);
        QVERIFY(!reminderRunsAtOpening(f.conn, f.userid, ReminderKind::Shengri));
        QVERIFY(reminderSilenced(f.conn, f.userid, ReminderKind::Shengri));
        QVERIFY(reminderRunsAtOpening(f.conn, f.userid, ReminderKind::Daoqi));
        // Switched before any list made the row: the row is made.
        setReminderSilenced(f.conn, f.userid, ReminderKind::Daoqi, true);
        QVERIFY(!reminderRunsAtOpening(f.conn, f.userid, ReminderKind::Daoqi));
        setReminderSilenced(f.conn, f.userid, ReminderKind::Shengri, false);
        QVERIFY(reminderRunsAtOpening(f.conn, f.userid, ReminderKind::Shengri));
        QCOMPARE(
            f.conn.GetRecordset(db::Sql("select tsid from hy_tishi where userid=?", { f.userid }))
                .size(),
            2);
    }
};

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
