// The workbook writer read back from its file: a moment lands as a date-time cell, a day as its
// whole day number, and a text longer than a cell holds is cut with a mark instead of leaving the
// cell empty.

#include "foundation/ui/xlsxexport.h"

#include "foundation/util/decimal.h"
#include "tests/support/timezone.h"
#include "tests/support/xlsxparts.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Writes one row under one header and gives the file's path (empty when it was not written).
QString writeRow(const QTemporaryDir &dir, const QVariantList &values)
{
    const QString path = dir.filePath(u"export.xlsx"_s);
    bool given = false;
    const bool written = ui::writeXlsx(path, QStringList(values.size(), u"列"_s),
                                       [&](ui::XlsxRow &row) {
                                           if (given)
                                               return false;
                                           for (const QVariant &value : values)
                                               row.add(value);
                                           given = true;
                                           return true;
                                       });
    return written ? path : QString();
}

const QString Smile = u"\U0001F600"_s; // a character outside the basic plane: two UTF-16 units

} // namespace

class TestXlsxExport : public QObject
{
    Q_OBJECT

private slots:
    // A moment is Excel's day number with its time, shown as date and time, beside a date that
    // stays a day.
    void momentsAreDateTimeCells()
    {
        QTemporaryDir dir;
        const QDateTime when(QDate(2026, 3, 1), QTime(9, 5, 7));
        const QString path = writeRow(dir, { when, when.date() });
        QVERIFY(!path.isEmpty());
        const QList<QList<test::XlsxSheetCell>> rows = test::xlsxSheetCells(path);
        QCOMPARE(rows.size(), 2);
        const test::XlsxSheetCell moment = rows[1].value(0);
        QCOMPARE(moment.type, QString()); // a number, not a text
        QCOMPARE(moment.format, u"yyyy-mm-dd hh:mm:ss"_s);
        QCOMPARE(test::xlsxDateTime(moment.value), when);
        const test::XlsxSheetCell day = rows[1].value(1);
        QCOMPARE(day.format, u"yyyy-mm-dd"_s);
        QCOMPARE(day.value, QString::number(QDate(1899, 12, 30).daysTo(when.date())));
    }

    // A day is the whole day number even where the machine's zone skips its midnight (Brazil's
    // summer time began at 00:00 on 4 November 2018): the day starting at 01:00 must not land
    // as a moment an hour into it.
    void aDayIsItsWholeDayNumberInAnyZone()
    {
        const test::TimeZoneScope zone("America/Sao_Paulo");
        QTemporaryDir dir;
        const QDate day(2018, 11, 4);
        const QString path = writeRow(dir, { day });
        QVERIFY(!path.isEmpty());
        const test::XlsxSheetCell cell = test::xlsxSheetCells(path).value(1).value(0);
        QCOMPARE(cell.format, u"yyyy-mm-dd"_s);
        QCOMPARE(cell.value, QString::number(QDate(1899, 12, 30).daysTo(day)));
    }

    // A column is as wide as the longest text the grid would show in it (a Chinese character
    // counting two), within Excel's bounds; libxlsxwriter stores a width of n as n + 0.7109375.
    void aColumnIsAsWideAsItsLongestText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("width");
        QTest::addRow("negative whole number") << QVariant(qint64(-1234567)) << 8;
        QTest::addRow("largest whole number")
            << QVariant(std::numeric_limits<qint64>::max()) << 19;
        QTest::addRow("unsigned") << QVariant(quint64(1234567890123)) << 13;
        QTest::addRow("amount") << QVariant::fromValue(Decimal::fromRaw(-12500000)) << 5;
        QTest::addRow("amount to the millionth")
            << QVariant::fromValue(Decimal::fromRaw(1234567000001)) << 14;
        QTest::addRow("Chinese") << QVariant(u"汉字ab"_s) << 6;
        QTest::addRow("day") << QVariant(QDate(2024, 2, 29)) << 10;
        QTest::addRow("moment") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 5))) << 19;
        QTest::addRow("short") << QVariant(u"a"_s) << 4;
        QTest::addRow("long") << QVariant(QString(100, u'a')) << 80;
    }
    void aColumnIsAsWideAsItsLongestText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, width);
        QTemporaryDir dir;
        const QString path = writeRow(dir, { value });
        QVERIFY(!path.isEmpty());
        const QByteArray sheet = test::xlsxPart(path, u"xl/worksheets/sheet1.xml"_s);
        const QRegularExpressionMatch col
            = QRegularExpression(u"<col min=\"1\" max=\"1\" width=\"([0-9.]+)\""_s)
                  .match(QString::fromUtf8(sheet));
        QVERIFY(col.hasMatch());
        QCOMPARE(col.captured(1).toDouble(), width + 2 + 0.7109375);
    }

    void longTextsAreCutWithAMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        const QString full(32767, u'a');
        QTest::newRow("as long as a cell holds") << full << full;
        QTest::newRow("one character more")
            << full + u'b' << QString(32766, u'a') + u"…"_s;
        // Wider than one byte in UTF-8, which the library counts by characters too.
        QTest::newRow("Chinese") << QString(40000, u'汉') << QString(32766, u'汉') + u"…"_s;
        QTest::newRow("a pair across the cut")
            << QString(32765, u'a') + Smile + u"bb"_s << QString(32765, u'a') + u"…"_s;
        QTest::newRow("a pair just before the cut")
            << QString(32764, u'a') + Smile + u"bb"_s
            << QString(32764, u'a') + Smile + u"…"_s;
    }
    void longTextsAreCutWithAMark()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QString path = writeRow(dir, { text, u"next"_s });
        QVERIFY(!path.isEmpty());
        const QStringList row = test::xlsxSheetRows(path).value(1);
        QCOMPARE(row.value(0).size(), written.size());
        QVERIFY(row.value(0) == written);
        QCOMPARE(row.value(1), u"next"_s);
    }
};

QTEST_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
