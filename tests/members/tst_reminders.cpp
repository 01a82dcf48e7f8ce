// The member reminders on fixed days, on both back ends: birthday windows through the turn of the
// year and over 29 February, lunar birthdays against the lunar calendar, expiry and expired cards,
// the settings and the prompt switches.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/nongli.h"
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
    qint64 addMember(qint64 lid, const QDate &chusheng, bool nong, const QDate &daoqi = {},
                     bool zuofei = false)
    {
        db::Connection::Values values { { "ming", u"会员"_s },
                                        { "nong", nong ? 1 : 0 },
                                        { "zuofei", zuofei ? 1 : 0 } };
        if (chusheng.isValid())
            values.push_back({ "chusheng", chusheng });
        if (daoqi.isValid())
            values.push_back({ "daoqi", daoqi });
        return addMember(lid, u"K%1"_s.arg(++cards), values);
    }
    // The members the list shows under the condition.
    QList<qint64> listed(const QList<qint64> &hyids)
    {
        QList<qint64> result;
        db::Recordset rs
            = conn.GetRecordset(db::Sql("select a.hyid from hy_hy a where a.userid=?", { userid })
                                + memberCondition(hyids) + db::Sql(" order by a.hyid"));
        for (; !rs.atEnd(); rs.next())
            result.append(rs.integer(u"hyid"));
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

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void calendarBirthdays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("tixing");
        QTest::addColumn<int>("tian");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<bool>("found");
        const QString qian = kTixingQian, hou = kTixingHou, dangtian = kTixingDangtian;
        QTest::newRow("28 Dec, 2 Jan ahead")
            << QDate(2026, 12, 28) << qian << 7 << QDate(1990, 1, 2) << true;
        QTest::newRow("25 Dec, 31 Dec ahead")
            << QDate(2026, 12, 25) << qian << 7 << QDate(1990, 12, 31) << true;
        QTest::newRow("25 Dec, 2 Jan too far")
            << QDate(2026, 12, 25) << qian << 7 << QDate(1990, 1, 2) << false;
        QTest::newRow("ahead, yesterday")
            << QDate(2026, 6, 10) << qian << 7 << QDate(1990, 6, 9) << false;
        QTest::newRow("2 Jan, 31 Dec back")
            << QDate(2027, 1, 2) << hou << 3 << QDate(1990, 12, 31) << true;
        QTest::newRow("2 Jan, 29 Dec too far")
            << QDate(2027, 1, 2) << hou << 3 << QDate(1990, 12, 29) << false;
        QTest::newRow("back, tomorrow")
            << QDate(2026, 6, 10) << hou << 3 << QDate(1990, 6, 11) << false;
        QTest::newRow("on the day")
            << QDate(2026, 6, 10) << dangtian << 0 << QDate(1990, 6, 10) << true;
        QTest::newRow("29 Feb on 28 Feb, common")
            << QDate(2027, 2, 28) << dangtian << 0 << QDate(2000, 2, 29) << true;
        QTest::newRow("29 Feb not on 1 Mar, common")
            << QDate(2027, 3, 1) << dangtian << 0 << QDate(2000, 2, 29) << false;
        QTest::newRow("29 Feb on 29 Feb, leap")
            << QDate(2028, 2, 29) << dangtian << 0 << QDate(2000, 2, 29) << true;
        QTest::newRow("29 Feb not on 28 Feb, leap")
            << QDate(2028, 2, 28) << dangtian << 0 << QDate(2000, 2, 29) << false;
        QTest::newRow("29 Feb ahead, common")
            << QDate(2027, 2, 26) << qian << 3 << QDate(2000, 2, 29) << true;
    }

    void calendarBirthdays()
    {
        QFETCH(QDate, today);
        QFETCH(QString, tixing);
        QFETCH(int, tian);
        QFETCH(QDate, born);
        QFETCH(bool, found);
        Fixture f;
        const qint64 lid = f.addType(false);
        const qint64 hyid = f.addMember(lid, born, false);
        f.addMember(lid, {}, false); // no birthday: never reminded
        const QList<qint64> expected = found ? QList<qint64> { hyid } : QList<qint64> {};
        const QList<qint64> hyids = birthdayMembers(f.conn, f.userid, { tixing, tian }, today);
        QCOMPARE(hyids, expected);
        QCOMPARE(f.listed(hyids), expected);
    }

    // A lunar birthday follows the lunar calendar's day, in a leap month too, and across the
    // turn of the year; the calendar day of the same numbers does not count.
    void lunarBirthdays()
    {
        Fixture f;
        const qint64 lid = f.addType(false);
        const qint64 midAutumn = f.addMember(lid, QDate(1990, 8, 15), true);
        const qint64 newYear = f.addMember(lid, QDate(1990, 1, 1), true);
        const ReminderSetting onTheDay { kTixingDangtian, 0 };

        const QDate day = solarOf(2026, 8, 15, false);
        QVERIFY(day.isValid());
        QCOMPARE(birthdayMembers(f.conn, f.userid, onTheDay, day), QList<qint64> { midAutumn });
        QVERIFY(birthdayMembers(f.conn, f.userid, onTheDay, day.addDays(-1)).isEmpty());
        QVERIFY(birthdayMembers(f.conn, f.userid, onTheDay, QDate(2026, 8, 15)).isEmpty());

        // The lunar new year of 2027 falls in February: a window from late January reaches it.
        const QDate spring = solarOf(2027, 1, 1, false);
        QVERIFY(spring.isValid());
        QCOMPARE(birthdayMembers(f.conn, f.userid, { kTixingQian, 7 }, spring.addDays(-7)),
                 QList<qint64> { newYear });
        QVERIFY(
            birthdayMembers(f.conn, f.userid, { kTixingQian, 7 }, spring.addDays(-8)).isEmpty());

        // A birthday on the 30th comes on the 29th when its month is short that year.
        const CNongli nongli;
        QDate shortEnd;
        CNongli::Date l;
        for (QDate d(2026, 3, 1); !shortEnd.isValid() && d.year() < 2028; d = d.addDays(1)) {
            CNongli::Date next;
            int leap = 0, nextLeap = 0;
            if (nongli.ToLunar(d, &l, &leap) && !leap && l.month != 2 && l.month != 8 && l.day == 29
                && nongli.ToLunar(d.addDays(1), &next, &nextLeap) && next.day == 1)
                shortEnd = d;
        }
        QVERIFY(shortEnd.isValid());
        const qint64 thirtieth = f.addMember(lid, QDate(1990, l.month, 30), true);
        QCOMPARE(birthdayMembers(f.conn, f.userid, onTheDay, shortEnd),
                 QList<qint64> { thirtieth });

        // A year whose 8th month repeats: the birthday comes on both 15ths.
        QDate leapDay;
        int year = 2025;
        for (; year <= CNongli::LastYear && !leapDay.isValid(); ++year)
            leapDay = solarOf(year, 8, 15, true);
        QVERIFY(leapDay.isValid());
        QCOMPARE(birthdayMembers(f.conn, f.userid, onTheDay, leapDay), QList<qint64> { midAutumn });
        QCOMPARE(birthdayMembers(f.conn, f.userid, onTheDay, solarOf(year - 1, 8, 15, false)),
                 QList<qint64> { midAutumn });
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
        QCOMPARE(expiringMembers(f.conn, f.userid, { tixing, 7 }, today),
                 expiring ? just : QList<qint64> {});
        QCOMPARE(expiredMembers(f.conn, f.userid, today), expired ? just : QList<qint64> {});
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
