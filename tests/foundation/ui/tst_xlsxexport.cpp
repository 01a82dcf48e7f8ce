// The workbook writer read back from its file: a moment lands as a date-time cell, and a text
// longer than a cell holds is cut with a mark instead of leaving the cell empty.

#include "foundation/ui/xlsxexport.h"

#include "tests/support/xlsxparts.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Writes one row under one header and gives the file's path (empty when it was not written).
QString writeRow(const QTemporaryDir &dir, const QVariantList &values)
{
    const QString path = dir.filePath(u"export.xlsx"_s);
    bool given = false;
    const bool written = ui::writeXlsx(path, QStringList(values.size(), u"列"_s),
                                       [&](QVariantList &row) {
                                           if (given)
                                               return false;
                                           row = values;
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
