/*
 * Checks CNongli's solar-to-lunar conversion against a month-by-month reference fixture loaded
 * from a Qt resource, walking every covered day, then spot-checks chosen dates and leap months.
 * ToLunar returns 1 and fills a lunar date and a leap flag, or returns 0 and writes nothing for
 * dates outside the table, invalid dates or null outputs. ToOleDate builds a QDate from a year,
 * month and day, invalid when that day does not exist. The first hundred entries of yearTable()
 * are pinned to fixed values.
 */
#include "foundation/util/nongli.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNongli : public QObject
{
    Q_OBJECT

private slots:
    void everyDayAgreesWithReference();
    void knownDates_data();
    void knownDates();
    void refusals_data();
    void refusals();
    void nullOutputs();
    void toOleDate_data();
    void toOleDate();
    void shippedYearsUnchanged();
};

namespace {

// One lunar month of the fixture: its lunar year and month number, whether it is the leap month,
// the solar date of its first day, and its length in days.
struct ReferenceMonth
{
    int year;
    int month;
    bool leap;
    QDate first;
    int length;
};

// One line per lunar month, written by tests/support/tools/make_lunar_fixture.js from
// lunar-javascript, which computes the calendar its own way. For 1921-2020 it is an independent
// check of our shipped values; the later years were taken from it, so there it checks that the
// table was transcribed and is decoded and counted right.
QList<ReferenceMonth> loadReference()
{
    QList<ReferenceMonth> months;
    // An unreadable resource yields an empty list, so everyDayAgreesWithReference fails on its
    // size check instead of looping over nothing.
    QFile file(u":/lunar_months.txt"_s);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return months;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Fields are space-separated: year, month, leap flag, ISO first day and length. A line
        // with any other field count discards all months read so far. Only "1" marks a leap month.
        const QStringList f = line.split(u' ');
        if (f.size() != 5)
            return {};
        months.append({ f[0].toInt(), f[1].toInt(), f[2] == u"1",
                        QDate::fromString(f[3], Qt::ISODate), f[4].toInt() });
    }
    return months;
}

} // namespace

void TestNongli::everyDayAgreesWithReference()
{
    const QList<ReferenceMonth> months = loadReference();
    // A truncated or empty fixture fails here, before any day is compared.
    QCOMPARE(months.size(), 2226);
    QCOMPARE(months.first().first, QDate(1921, 2, 8));

    const CNongli nongli;
    // Chains each month to the one before, so a gap or overlap in the fixture fails even if each
    // day converts right.
    QDate expectedFirst = months.first().first;
    for (const ReferenceMonth &m : months) {
        // The reference itself must cover the range without gaps or overlaps.
        QCOMPARE(m.first, expectedFirst);
        for (int day = 1; day <= m.length; ++day) {
            const QDate solar = m.first.addDays(day - 1);
            CNongli::Date lunar;
            // Starts at -1 so that a call which never sets the flag matches neither 0 nor 1.
            int leap = -1;
            if (nongli.ToLunar(solar, &lunar, &leap) != 1 || lunar.year != m.year
                || lunar.month != m.month || lunar.day != day || leap != int(m.leap)) {
                QFAIL(qPrintable(u"%1: got %2-%3-%4 leap %5, expected %6-%7%8-%9"_s
                                     .arg(solar.toString(Qt::ISODate))
                                     .arg(lunar.year)
                                     .arg(lunar.month)
                                     .arg(lunar.day)
                                     .arg(leap)
                                     .arg(m.year)
                                     .arg(m.leap ? u"leap "_s : QString())
                                     .arg(m.month)
                                     .arg(day)));
            }
        }
        // The next month must begin the day after this one ends: a first day of 1921-02-08 with 29
        // days gives 1921-03-09.
        expectedFirst = m.first.addDays(m.length);
    }
    // The reference must end with the 12th month of LastYear, so it covers exactly the table's
    // years.
    QCOMPARE(months.last().year, CNongli::LastYear);
    QCOMPARE(months.last().month, 12);

    CNongli::Date lunar;
    int leap = 0;
    // After the loop, expectedFirst is the day after the last covered day, which ToLunar must
    // refuse.
    QCOMPARE(nongli.ToLunar(expectedFirst, &lunar, &leap), 0);
}

void TestNongli::knownDates_data()
{
    QTest::addColumn<QDate>("solar");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("leap");

    QTest::addRow("first day of the table") << QDate(1921, 2, 8) << 1921 << 1 << 1 << 0;
    QTest::addRow("new year 2000") << QDate(2000, 2, 5) << 2000 << 1 << 1 << 0;
    QTest::addRow("29 Feb 2000") << QDate(2000, 2, 29) << 2000 << 1 << 25 << 0;
    QTest::addRow("1 Mar 2000, the next lunar day") << QDate(2000, 3, 1) << 2000 << 1 << 26 << 0;
    QTest::addRow("new year 2020") << QDate(2020, 1, 25) << 2020 << 1 << 1 << 0;
    QTest::addRow("6th month 2017") << QDate(2017, 6, 24) << 2017 << 6 << 1 << 0;
    QTest::addRow("leap 6th month 2017") << QDate(2017, 7, 23) << 2017 << 6 << 1 << 1;
    QTest::addRow("leap 10th month 1984, last day") << QDate(1984, 12, 21) << 1984 << 10 << 29 << 1;
    // The shipped and added years meet here, so a seam between the two parts of the table shows as
    // a wrong day.
    QTest::addRow("last day of the shipped years") << QDate(2021, 2, 11) << 2020 << 12 << 30 << 0;
    QTest::addRow("first day of the added years") << QDate(2021, 2, 12) << 2021 << 1 << 1 << 0;
    QTest::addRow("leap 11th month 2033") << QDate(2033, 12, 22) << 2033 << 11 << 1 << 1;
    // 2100 is no leap year: a count without the century rule is one day off from here on.
    QTest::addRow("28 Feb 2100") << QDate(2100, 2, 28) << 2100 << 1 << 20 << 0;
    // 28 Feb is day 20 and 1 Mar day 21 because 2100 has no 29 Feb.
    QTest::addRow("1 Mar 2100") << QDate(2100, 3, 1) << 2100 << 1 << 21 << 0;
    QTest::addRow("last day of the table") << QDate(2101, 1, 28) << 2100 << 12 << 29 << 0;
}

void TestNongli::knownDates()
{
    QFETCH(QDate, solar);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, leap);

    CNongli::Date lunar;
    // -1 is neither 0 nor 1, so the compare fails unless ToLunar wrote the flag.
    int isLeap = -1;
    QCOMPARE(CNongli().ToLunar(solar, &lunar, &isLeap), 1);
    QCOMPARE(lunar.year, year);
    QCOMPARE(lunar.month, month);
    QCOMPARE(lunar.day, day);
    QCOMPARE(isLeap, leap);
}

void TestNongli::refusals_data()
{
    QTest::addColumn<QDate>("solar");

    QTest::addRow("day before the table") << QDate(1921, 2, 7);
    QTest::addRow("long before") << QDate(1900, 1, 1);
    QTest::addRow("day after the table") << QDate(2101, 1, 29);
    QTest::addRow("long after") << QDate(2200, 6, 1);
    QTest::addRow("invalid date") << QDate();
}

// A refused date leaves the caller's values as they were.
void TestNongli::refusals()
{
    QFETCH(QDate, solar);

    // Values ToLunar would never produce, so any write to them on a refusal shows.
    CNongli::Date lunar { 7, 8, 9 };
    int leap = 5;
    QCOMPARE(CNongli().ToLunar(solar, &lunar, &leap), 0);
    QCOMPARE(lunar.year, 7);
    QCOMPARE(lunar.month, 8);
    QCOMPARE(lunar.day, 9);
    QCOMPARE(leap, 5);
}

void TestNongli::nullOutputs()
{
    const CNongli nongli;
    CNongli::Date lunar { 7, 8, 9 };
    int leap = 5;
    // A null for either output refuses the call even for a date in range, and the other output
    // keeps its value.
    QCOMPARE(nongli.ToLunar(QDate(2000, 2, 5), nullptr, &leap), 0);
    QCOMPARE(leap, 5);
    QCOMPARE(nongli.ToLunar(QDate(2000, 2, 5), &lunar, nullptr), 0);
    QCOMPARE(lunar.year, 7);
    QCOMPARE(lunar.month, 8);
    QCOMPARE(lunar.day, 9);
}

void TestNongli::toOleDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");

    QTest::addRow("ordinary") << 2017 << 6 << 1 << QDate(2017, 6, 1);
    QTest::addRow("30th of the 12th month") << 2020 << 12 << 30 << QDate(2020, 12, 30);
    QTest::addRow("29th of the 2nd month, leap year") << 2000 << 2 << 29 << QDate(2000, 2, 29);
    // 2001 has no 29 Feb, so the date is invalid.
    QTest::addRow("29th of the 2nd month, common year") << 2001 << 2 << 29 << QDate();
    QTest::addRow("30th of the 2nd month") << 2000 << 2 << 30 << QDate();
    // All zeros give an invalid date rather than a default one.
    QTest::addRow("unset") << 0 << 0 << 0 << QDate();
}

void TestNongli::toOleDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);

    const QDate date = CNongli::ToOleDate({ year, month, day });
    // Invalid QDates are compared only by validity, and the date itself only when one is expected.
    QCOMPARE(date.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(date, expected);
}

// Lunar birthdays already stored were computed from these values. Some published tables differ
// in 1933, 1954, 1956 and 1978; "correcting" ours to them would move those members' birthdays.
void TestNongli::shippedYearsUnchanged()
{
    // One value per year from FirstYear on, 100 in all, so index i is year FirstYear + i.
    static constexpr qint32 shipped[] = {
        2635,   333387, 1701,   1748,   267701, 694,    2391,   133423, 1175,   396438,
        3402,   3749,   331177, 1453,   694,    201326, 2350,   465197, 3221,   3402,
        400202, 2901,   1386,   267611, 605,    2349,   137515, 2709,   464533, 1738,
        2901,   330421, 1242,   2651,   199255, 1323,   529706, 3733,   1706,   398762,
        2741,   1206,   267438, 2647,   1318,   204070, 3477,   461653, 1386,   2413,
        330077, 1197,   2637,   268877, 3365,   531109, 2900,   2922,   398042, 2395,
        1179,   267415, 2635,   661067, 1701,   1748,   398772, 2742,   2391,   330031,
        1175,   1611,   200010, 3749,   527717, 1452,   2742,   332397, 2350,   3222,
        268949, 3402,   3493,   133973, 1386,   464219, 605,    2349,   334123, 2709,
        2890,   267946, 2773,   592565, 1210,   2651,   395863, 1323,   2707,   265877,
    };
    const std::span<const qint32> table = CNongli::yearTable();
    // The table holds one entry for each year from FirstYear to LastYear inclusive. Only the first
    // hundred are pinned here; the later years are checked day by day in
    // everyDayAgreesWithReference.
    QCOMPARE(qsizetype(table.size()), qsizetype(CNongli::LastYear - CNongli::FirstYear + 1));
    for (size_t i = 0; i < std::size(shipped); ++i)
        QVERIFY2(table[i] == shipped[i], qPrintable(QString::number(CNongli::FirstYear + int(i))));
}

QTEST_GUILESS_MAIN(TestNongli)
#include "tst_nongli.moc"
