// A day's first instant in zones whose summer time skipped a midnight: a real moment, the day's
// first, that binds and shows as the day's 00:00:00.

#include "foundation/util/days.h"
#include "tests/support/timezone.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavelro;

class TestDays : public QObject
{
    Q_OBJECT

private slots:
    // Two rows are days whose midnight a summer-time change skipped; the day before in São Paulo
    // and a Shanghai day are days whose midnight exists.
    void dayStart_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addRow("São Paulo, the skipped midnight") << "America/Sao_Paulo"_ba << QDate(2018, 11, 4);
        QTest::addRow("São Paulo, the day before") << "America/Sao_Paulo"_ba << QDate(2018, 11, 3);
        QTest::addRow("Asunción, a month's first day skipped") << "America/Asuncion"_ba << QDate(2017, 10, 1);
        QTest::addRow("Shanghai") << "Asia/Shanghai"_ba << QDate(2018, 11, 4);
    }
    void dayStart()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const test::TimeZoneScope scope(zone);
        // In every row the first instant must equal QDate::startOfDay and read as the day's
        // 00:00:00.
        const QDateTime start = tavelro::dayStart(day);
        QVERIFY(start.isValid());
        QCOMPARE(start, day.startOfDay());
        QCOMPARE(start.date(), day);
        QCOMPARE(start.time(), QTime(0, 0));
        QCOMPARE(start.toString(u"yyyy-MM-dd HH:mm:ss"_s), day.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
        // One second earlier falls on the previous day, so no earlier instant of the day exists.
        QVERIFY(start.addSecs(-1).date() < day);
    }
};

QTEST_GUILESS_MAIN(TestDays)
#include "tst_days.moc"
