// The workbook connection on workbooks written by real tools (.xls, .xlsx with shared and with
// inline texts; LibreOffice, gnumeric, openpyxl and xlwt): cells as texts, rows handed out with
// their numbers as the sheet is read, formulas as their saved results or as no value, the sheet
// found by its name, readable failures, and what a sheet's reach costs in memory.

#include "tests/support/workbooks.h"

#include "foundation/db/excelconn.h"
#include "foundation/db/xlsrecords.h"
#include "foundation/db/xmlbound.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::WorkbookKind;

Q_DECLARE_METATYPE(test::WorkbookKind)

namespace {

void addKinds()
{
    QTest::addColumn<WorkbookKind>("kind");
    QTest::newRow("xls") << WorkbookKind::Xls;
    QTest::newRow("xlsx") << WorkbookKind::Xlsx;
    QTest::newRow("xlsx inline") << WorkbookKind::XlsxInline;
}

// A row as "number: cell|cell|...", a number's text marked "#", a formula without a result "?",
// a text longer than a cell holds "!" and one longer than the rows hold "+", so a comparison
// shows the kinds too.
QString rowText(const db::ExcelRow &row)
{
    QStringList cells;
    const int width = row.cells.isEmpty() ? 0 : row.cells.constLast().first + 1;
    for (int column = 0; column < width; ++column) {
        const db::ExcelCell cell = row.cell(column);
        switch (cell.kind) {
        case db::ExcelCell::Kind::Number:
            cells << u'#' + cell.text;
            break;
        case db::ExcelCell::Kind::NoValue:
            cells << u"?"_s;
            break;
        case db::ExcelCell::Kind::TooLong:
            cells << u"!"_s;
            break;
        case db::ExcelCell::Kind::Long:
            cells << u"+"_s;
            break;
        default:
            cells << cell.text;
        }
    }
    return QString::number(row.number) + u": "_s + cells.join(u'|');
}

QStringList sheetRows(const QString &path, const QString &sheet = u"Sheet1"_s, int columns = 16384,
                      qsizetype longest = db::kCellChars)
{
    db::CAdoConnExcel book;
    book.Connect(path);
    QStringList rows;
    for (db::ExcelRows it = book.GetRecordset(sheet, columns, longest); it.next();)
        rows << rowText(it.row());
    return rows;
}

// The sheet's rows read in a process of its own whose memory may grow by 96 MiB at most, one a
// line; empty when that was not enough.
QString boundedRows(const QString &path, int columns = 16384, qsizetype longest = db::kCellChars)
{
    const test::ChildRun run = test::runWithMemoryBound(96 * 1024 * 1024, [&] {
        return sheetRows(path, u"Sheet1"_s, columns, longest).join(u'\n').toUtf8();
    });
    qInfo("reading the sheet raised the resident size by %lld KiB", run.grownKiB);
    return run.finished && run.grownKiB < 64 * 1024 ? QString::fromUtf8(run.output) : QString();
}

// XML given out a mebibyte at most at a time, as writeStreamedWorkbook() takes it: `before`,
// then `fill` `times` over, then `after`.
std::function<QByteArray(qint64)> pieces(const QByteArray &before, const QByteArray &fill,
                                         qint64 times, const QByteArray &after)
{
    return [=, step = 0, left = times](qint64) mutable -> QByteArray {
        if (step == 0) {
            ++step;
            return before;
        }
        if (step == 1 && left > 0 && !fill.isEmpty()) {
            const qint64 n = std::min<qint64>(left, std::max<qint64>(1, 1024 * 1024 / fill.size()));
            left -= n;
            return fill.repeated(n);
        }
        return step++ == 1 ? after : QByteArray();
    };
}

// A row of inline texts.
QByteArray inlineRow(int row, const QByteArray &card, const QByteArray &name)
{
    const QByteArray r = QByteArray::number(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + card
        + "</t></is></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + name + "</t></is></c></row>";
}

} // namespace

class TestExcelConn : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(WorkbookKind kind, const QList<test::SheetData> &sheets)
    {
        static int n = 0;
        const QString path = m_dir.filePath(
            u"book%1.%2"_s.arg(++n).arg(kind == WorkbookKind::Xls ? u"xls"_s : u"xlsx"_s));
        if (!test::writeWorkbook(path, kind, sheets))
            return {};
        return path;
    }

    static QString failure(const QString &path, const QString &sheet = u"Sheet1"_s)
    {
        try {
            sheetRows(path, sheet);
        } catch (const db::DbError &e) {
            return e.description();
        }
        return {};
    }

private slots:

    // Another sheet before Sheet1, a header, numbers as Excel's General shows them (whole numbers
    // in full up to 15 digits, no binary noise), a date, a text in runs, cells left out, empty
    // rows passed over and each row with its number in the sheet.
    void readsTheCellsAsTexts_data() { addKinds(); }
    void readsTheCellsAsTexts()
    {
        QFETCH(WorkbookKind, kind);
        const QList<test::SheetData> sheets {
            { u"其他"_s, { { u"not this"_s } } },
            { u"Sheet1"_s,
              { {},
                { u"卡号"_s, u"姓名"_s, u"电话"_s },
                { u"a'b\"c"_s, 3.05, 13800138000.0, 12, QDate(1990, 1, 2) },
                { u"x"_s, QVariant(), QVariant(), -5.5 },
                { u"y"_s, -0.0, 0.1 + 0.2, 123456789012345.0, 1e20 },
                { QStringList { u"张"_s, u"三"_s, u"丰"_s } },
                {},
                { 7, u"张三"_s, u" 8 "_s },
                { u" "_s },
                {} } },
        };
        const QString path = write(kind, sheets);
        QVERIFY(!path.isEmpty());
        const QStringList expected {
            u"3: a'b\"c|#3.05|#13800138000|#12|1990-01-02"_s,
            u"4: x|||#-5.5"_s,
            u"5: y|#0|#0.3|#123456789012345|#1e+20"_s,
            u"6: 张三丰"_s,
            u"8: #7|张三| 8 "_s,
        };
        QCOMPARE(sheetRows(path, u"sheet1"_s), expected);
    }

    void headerOnlyHasNoRows_data() { addKinds(); }
    void headerOnlyHasNoRows()
    {
        QFETCH(WorkbookKind, kind);
        const QString path = write(kind, { { u"Sheet1"_s, { { u"卡号"_s, u"姓名"_s } } } });
        QVERIFY(sheetRows(path).isEmpty());
    }

    void missingSheetIsRefused_data() { addKinds(); }
    void missingSheetIsRefused()
    {
        QFETCH(WorkbookKind, kind);
        const QString path = write(kind, { { u"会员"_s, { { u"卡号"_s }, { u"1"_s } } } });
        QCOMPARE(failure(path), u"EXCEL工作簿中没有名为Sheet1的工作表!"_s);
    }

    // Not a workbook: a text file, a zip without a workbook in it, a file cut short, no file.
    void unreadableFilesAreRefused_data() { addKinds(); }
    void unreadableFilesAreRefused()
    {
        QFETCH(WorkbookKind, kind);
        const QString good = write(kind, { { u"Sheet1"_s, { { u"卡号"_s }, { u"1"_s } } } });
        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();

        const QString cut = m_dir.filePath(u"cut"_s);
        const QString text = m_dir.filePath(u"text.xls"_s);
        for (const auto &[path, content] : { std::pair { cut, bytes.left(bytes.size() / 2) },
                                             std::pair { text, QByteArray("card,name\n1,a\n") } }) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QCOMPARE(failure(text), db::CAdoConnExcel::notAWorkbook(text));
        QCOMPARE(failure(cut), db::CAdoConnExcel::notAWorkbook(cut));
        const QString none = m_dir.filePath(u"none.xls"_s);
        QCOMPARE(failure(none), db::CAdoConnExcel::notReadable(none));
    }

    // The workbooks of other programs: gnumeric's indented XML with texts inline and shared in
    // runs, LibreOffice leaving the empty row out, rich texts and formulas of both in .xls, the
    // text result LibreOffice saves into an .xls as 0, formulas saved without results, and numbers
    // in a date format.
    void readsTheWorkbooksOfOtherPrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        const QStringList members {
            u"2: A001|张三丰|#13800138000|东街1号|#12"_s,
            u"4: A002|李四||西街|#12.5"_s,
            u"5: #1003|王五|13900000005|东街1号|#3.05"_s,
            u"6: A004|张三丰|13900000006|南街"_s,
        };
        QStringList libreofficeXls = members;
        libreofficeXls[1] = u"4: ?|李四||西街|#12.5"_s;
        QTest::newRow("gnumeric xlsx") << u"gnumeric.xlsx"_s << members;
        QTest::newRow("gnumeric xls") << u"gnumeric.xls"_s << members;
        QTest::newRow("libreoffice xlsx") << u"libreoffice.xlsx"_s << members;
        QTest::newRow("libreoffice xls") << u"libreoffice.xls"_s << libreofficeXls;
        const QStringList longCard { u"2: L001|甲"_s, u"3: #1.23456789012346e+15|乙"_s };
        QTest::newRow("16 digits, libreoffice xlsx") << u"libreoffice-long-card.xlsx"_s << longCard;
        QTest::newRow("16 digits, gnumeric xls") << u"gnumeric-long-card.xls"_s << longCard;
        // Phones typed as numbers into a column formatted yyyy-mm-dd: no day is that far, so the
        // number is what the cell shows; a date there stays a date.
        const QStringList dates {
            u"2: D001|张三|#13800138000|东街1号|#10"_s, u"3: D002|李四|#13900139000|西街|#20"_s,
            u"4: D003|王五|#13700137000|南街|#30"_s,    u"5: D004|赵六|#87654321|#12345678|#40"_s,
            u"6: D005|孙七|2026-12-14|北街"_s,
        };
        QTest::newRow("dates, libreoffice xlsx") << u"libreoffice-dates.xlsx"_s << dates;
        QTest::newRow("dates, libreoffice xls") << u"libreoffice-dates.xls"_s << dates;
        QTest::newRow("dates, gnumeric xlsx") << u"gnumeric-dates.xlsx"_s << dates;
        QTest::newRow("dates, gnumeric xls") << u"gnumeric-dates.xls"_s << dates;
        // Day numbers in a date format, read from the number in both kinds alike, as gnumeric
        // shows them (and LibreOffice, but that it counts the days before March 1900 from
        // 30 December 1899): day 60 from 1900 is Excel's 29 February 1900, no day.
        QStringList serials { u"2: S01|持卡人1|1900-01-01|1"_s,
                              u"3: S02|持卡人2|1900-02-28|59"_s,
                              u"4: S03|持卡人3|#60|60"_s,
                              u"5: S04|持卡人4|1900-03-01|61"_s,
                              u"6: S05|持卡人5|2200-01-01|109575"_s,
                              u"7: S06|持卡人6|2399-12-31|182622"_s,
                              u"8: S07|持卡人7|9999-12-31|2958465"_s,
                              u"9: S08|持卡人8|#2958466|2958466"_s,
                              u"10: S09|持卡人9|2200-01-01 18:00:00|109575.75"_s };
        QStringList serials1904 { u"2: S01|持卡人1|1904-01-01|0"_s,
                                  u"3: S02|持卡人2|1904-01-02|1"_s,
                                  u"4: S03|持卡人3|1904-02-29|59"_s,
                                  u"5: S04|持卡人4|1904-03-01|60"_s,
                                  u"6: S05|持卡人5|2204-01-03|109575"_s,
                                  u"7: S06|持卡人6|2404-01-01|182622"_s,
                                  u"8: S07|持卡人7|9999-12-31|2957003"_s,
                                  u"9: S08|持卡人8|#2957004|2957004"_s,
                                  u"10: S09|持卡人9|2204-01-03 18:00:00|109575.75"_s };
        for (const QString &program : { u"libreoffice"_s, u"gnumeric"_s }) {
            for (const QString &kind : { u"xlsx"_s, u"xls"_s }) {
                QTest::addRow("serials, %s %s", qPrintable(program), qPrintable(kind))
                    << program + u"-serials."_s + kind << serials;
                QTest::addRow("serials from 1904, %s %s", qPrintable(program), qPrintable(kind))
                    << program + u"-serials-1904."_s + kind << serials1904;
            }
        }
        QTest::newRow("openpyxl") << u"openpyxl.xlsx"_s
                                  << QStringList { u"2: P001|张三|13800000001|东街|#5"_s,
                                                   u"3: P002|李四|13800000002|西街|?"_s };
        QTest::newRow("xlwt") << u"xlwt.xls"_s
                              << QStringList { u"2: W001|张三|13800000001|东街|#5"_s,
                                               u"3: W002|李四|13800000002|西街|?"_s };
    }
    void readsTheWorkbooksOfOtherPrograms()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QCOMPARE(sheetRows(test::sheetsFile(file)), rows);
    }

    // Rows come as the sheet is read: those before damage in the middle of a sheet are handed
    // out, then the damage is refused.
    void damageInTheSheetComesWithItsRow()
    {
        QList<QVariantList> rows { { u"卡号"_s } };
        for (int i = 1; i <= 2000; ++i)
            rows.append({ u"C%1"_s.arg(i), u"名字"_s });
        const QString whole = write(WorkbookKind::Xlsx, { { u"Sheet1"_s, rows } });
        const QString cut = m_dir.filePath(u"cut.xlsx"_s);
        QVERIFY(test::writeCutWorkbook(whole, cut, 60000));
        db::CAdoConnExcel book;
        book.Connect(cut);
        db::ExcelRows it = book.GetRecordset(u"Sheet1"_s);
        QVERIFY(it.next());
        QCOMPARE(rowText(it.row()), u"2: C1|名字"_s);
        QString error;
        int last = 2;
        try {
            while (it.next()) {
                // In the sheet's order, none left out, up to the damage.
                QCOMPARE(rowText(it.row()), u"%1: C%2|名字"_s.arg(last + 1).arg(last));
                ++last;
            }
        } catch (const db::DbError &e) {
            error = e.description();
        }
        QCOMPARE(error, db::CAdoConnExcel::notAWorkbook(cut));
        QVERIFY2(last > 600, qPrintable(QString::number(last))); // more than a batch read ahead
    }

    // A reader that stops early, as an import stopped by a row does, lets go of a long sheet.
    void stoppingEarlyLetsTheSheetGo()
    {
        QList<QVariantList> rows { { u"卡号"_s } };
        for (int i = 1; i <= 5000; ++i)
            rows.append({ u"C%1"_s.arg(i) });
        const QString path = write(WorkbookKind::Xlsx, { { u"Sheet1"_s, rows } });
        db::CAdoConnExcel book;
        book.Connect(path);
        {
            db::ExcelRows it = book.GetRecordset(u"Sheet1"_s);
            QVERIFY(it.next());
            QCOMPARE(rowText(it.row()), u"2: C1"_s);
        }
        QCOMPARE(sheetRows(path).size(), 5000);
    }

    // Rows with a value in every column of the sheet are read ahead by what they hold, not by
    // their count: a few of them at a time, read in a process of its own under a bound.
    void wideRowsAreReadAheadByWhatTheyHold()
    {
        constexpr int Rows = 100;
        QByteArray numbers;
        for (int c = 2; c < 16384; ++c)
            numbers += "<c><v>1</v></c>";
        const QString path = m_dir.filePath(u"wide.xlsx"_s);
        QVERIFY(test::writeStreamedWorkbook(path, [&](qint64 piece) -> QByteArray {
            if (piece > Rows)
                return {};
            const QByteArray n = QByteArray::number(piece + 1);
            return R"(<row r=")" + n + R"("><c t="inlineStr"><is><t>C)" + n
                + R"(</t></is></c><c t="inlineStr"><is><t>x</t></is></c>)" + numbers + "</row>";
        }));
        const test::ChildRun run = test::runWithMemoryBound(96 * 1024 * 1024, [&] {
            db::CAdoConnExcel book;
            book.Connect(path);
            int rows = 0;
            int cells = 0;
            for (db::ExcelRows it = book.GetRecordset(u"Sheet1"_s); it.next(); ++rows)
                cells += int(it.row().cells.size());
            return QByteArray::number(rows) + ' ' + QByteArray::number(cells);
        });
        QVERIFY(run.finished);
        qInfo("reading the sheet raised the resident size by %lld KiB", run.grownKiB);
        QCOMPARE(run.output, QByteArray::number(Rows) + ' ' + QByteArray::number(Rows * 16384));
        QVERIFY2(run.grownKiB < 64 * 1024, qPrintable(QString::number(run.grownKiB)));
    }

    // What an .xlsx holds where no value is read, 128 MiB of it that the reader would hold whole
    // if it were handed on: between the rows, inside a row or a cell, around a text.
    void whatStandsOutsideTheValuesCostsNothing_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("fill"); // 128 MiB of it
        QTest::addColumn<QByteArray>("after");
        const QByteArray row3 = inlineRow(3, "C2", "名字2");
        const QByteArray cells3 = "<c r=\"A3\" t=\"inlineStr\"><is><t>C2</t></is></c>"
                                  "<c r=\"B3\" t=\"inlineStr\"><is><t>名字2</t></is></c>";
        QTest::newRow("text between the rows") << QByteArray() << QByteArray("x") << row3;
        QTest::newRow("a comment") << QByteArray("<!--") << QByteArray("x") << "-->" + row3;
        QTest::newRow("an instruction")
            << QByteArray("<?filler ") << QByteArray("x") << "?>" + row3;
        QTest::newRow("character data")
            << QByteArray("<![CDATA[") << QByteArray("x") << "]]>" + row3;
        QTest::newRow("an element's attribute")
            << QByteArray("<filler a=\"") << QByteArray("x") << "\"/>" + row3;
        QTest::newRow("an element's name") << QByteArray("<") << QByteArray("x") << "/>" + row3;
        QTest::newRow("blanks inside a tag")
            << QByteArray("<filler ") << QByteArray(" ") << "a=\"1\"/>" + row3;
        QTest::newRow("the row's attribute")
            << QByteArray("<row r=\"3\" a=\"") << QByteArray("x") << "\">" + cells3 + "</row>";
        QTest::newRow("text in a cell around its value")
            << QByteArray("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\">") << QByteArray("x")
            << QByteArray("<is><t>C2</t></is></c><c r=\"B3\" "
                          "t=\"inlineStr\"><is><t>名字2</t></is></c></row>");
        QTest::newRow("a comment inside a cell's text")
            << QByteArray("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>C2</t></is></c>"
                          "<c r=\"B3\" t=\"inlineStr\"><is><t>名字<!--")
            << QByteArray("x") << QByteArray("-->2</t></is></c></row>");
    }
    void whatStandsOutsideTheValuesCostsNothing()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, fill);
        QFETCH(QByteArray, after);
        const QString path = m_dir.filePath(u"outside.xlsx"_s);
        QVERIFY(test::writeStreamedWorkbook(
            path,
            pieces(inlineRow(1, "卡号", "姓名") + inlineRow(2, "C1", "名字") + before, fill,
                   128 * 1024 * 1024, after)));
        QCOMPARE(boundedRows(path), u"2: C1|名字\n3: C2|名字2"_s);
    }

    // A cell's text, inline or shared, is read exactly up to the most a cell holds, and as too
    // long past it, however long: never cut to a text that looks like a cell's.
    void aCellsTextIsExactOrTooLong_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("fill");
        QTest::addColumn<qint64>("times");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("text"); // "!" too long
        const QByteArray t = "<t xml:space=\"preserve\">";
        for (const bool shared : { false, true }) {
            const auto add = [&](const char *name, const QByteArray &before, const QByteArray &fill,
                                 qint64 times, const QByteArray &after, const QString &text) {
                QTest::addRow("%s, %s", name, shared ? "shared" : "inline")
                    << shared << before << fill << times << after << text;
            };
            add("乙, 32,765 blanks, 丙", t + "乙", " ", 32765, "丙</t>",
                u"乙"_s + QString(32765, u' ') + u"丙"_s);
            add("乙, 32,766 blanks, 丙", t + "乙", " ", 32766, "丙</t>", u"!"_s);
            add("乙, 160 MiB of blanks, 丙", t + "乙", " ", 160 * 1024 * 1024, "丙</t>", u"!"_s);
            add("blanks, tabs and line ends", t, " \t\n", 16 * 1024 * 1024, "</t>", u"!"_s);
            // The reader makes one character of a line end written as CR LF, and of a reference.
            add("line ends as CR LF, up to the most", t, "a\r\n", 16383, "</t>",
                u"a\n"_s.repeated(16383));
            add("line ends as CR LF, past the most", t, "a\r\n", 16384, "</t>", u"!"_s);
            add("references", t, "&amp;", 32767, "</t>", QString(32767, u'&'));
            add("a comment and character data inside", t + "乙<!-- x -->丙<![CDATA[<&>]]>", {}, 0,
                "</t>", u"乙丙<&>"_s);
            add("runs past the most together", "<r>" + t, "x", 20000,
                "</t></r><r>" + t + QByteArray(20000, 'y') + "</t></r>", u"!"_s);
        }
    }
    void aCellsTextIsExactOrTooLong()
    {
        QFETCH(bool, shared);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, fill);
        QFETCH(qint64, times);
        QFETCH(QByteArray, after);
        QFETCH(QString, text);
        const QByteArray rows = inlineRow(1, "卡号", "姓名")
            + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\">" + "<is><t>C1</t></is></c><c r=\"B2\" t=\""
            + (shared ? "s" : "inlineStr") + "\">";
        const QString path = m_dir.filePath(u"long.xlsx"_s);
        QVERIFY(
            shared
                ? test::writeStreamedWorkbook(path, pieces(rows + "<v>0</v></c></row>", {}, 0, {}),
                                              pieces("<si>" + before, fill, times, after + "</si>"))
                : test::writeStreamedWorkbook(
                    path, pieces(rows + "<is>" + before, fill, times, after + "</is></c></row>")));
        const QString read = boundedRows(path);
        QVERIFY(read == u"2: C1|"_s + text); // not compared by QCOMPARE: too long to print
    }

    // A text longer than the rows hold reads as such, inline or shared, in either kind of
    // workbook; one of blanks only is still empty, and one that fits is whole.
    void textsBeyondWhatTheRowsHoldAreLong_data() { addKinds(); }
    void textsBeyondWhatTheRowsHoldAreLong()
    {
        QFETCH(WorkbookKind, kind);
        const QString path = write(kind, { { u"Sheet1"_s,
                                             { { u"卡号"_s },
                                               { u"abcd"_s, u"abcde"_s, u"      "_s, u"  x  "_s,
                                                 u"王王王王"_s, 12345.0 } } } });
        QVERIFY(!path.isEmpty());
        QCOMPARE(sheetRows(path, u"Sheet1"_s, 16384, 4), QStringList { u"2: abcd|+||+|王王王王|#12345"_s });
    }

    // Of a shared text longer than the rows hold, nothing is held: 5,000 of 32,000 characters
    // each cost nothing, and those past a cell's most still read as such.
    void longSharedTextsCostNothingHeld_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("read");
        QTest::newRow("32,000 characters") << 32000 << u"+"_s;
        QTest::newRow("a cell's most and one") << int(db::kCellChars + 1) << u"!"_s;
    }
    void longSharedTextsCostNothingHeld()
    {
        QFETCH(int, chars);
        QFETCH(QString, read);
        constexpr int Texts = 5000;
        const QString path = m_dir.filePath(u"shared.xlsx"_s);
        const auto sharedRow = [](int row, int text) {
            const QByteArray r = QByteArray::number(row);
            return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>C" + r
                + "</t></is></c><c r=\"B" + r + "\" t=\"s\"><v>" + QByteArray::number(text)
                + "</v></c></row>";
        };
        QVERIFY(test::writeStreamedWorkbook(
            path,
            pieces(inlineRow(1, "卡号", "姓名") + sharedRow(2, 0) + sharedRow(3, Texts - 1), {}, 0,
                   {}),
            test::longSharedTexts(Texts, chars)));
        QCOMPARE(boundedRows(path, 16384, 255), u"2: C2|%1\n3: C3|%1"_s.arg(read));
    }

    // The cells right of the columns asked for are not held: 4,000 of a cell's most each.
    void columnsRightOfThoseAskedCostNothing()
    {
        const QByteArray cell
            = "<c t=\"inlineStr\"><is><t>" + QByteArray(db::kCellChars, 'x') + "</t></is></c>";
        const QString path = m_dir.filePath(u"wide.xlsx"_s);
        QVERIFY(test::writeStreamedWorkbook(
            path,
            pieces(inlineRow(1, "卡号", "姓名")
                       + "<row r=\"2\"><c t=\"inlineStr\"><is><t>C1</t>"
                         "</is></c><c t=\"inlineStr\"><is><t>名字</t></is></c>",
                   cell, 4000, "</row>")));
        QCOMPARE(boundedRows(path, 2), u"2: C1|名字"_s);
    }

    // An .xls sheet that reaches its last cell (IV65536) with a blank: freexl holds the sheet's
    // grid of cells, 16 bytes a cell, so such a sheet costs about 256 MiB however small its
    // file, and no .xls sheet costs more. Read in a process of its own under a bound.
    void anXlsSheetsReachIsBoundedByItsFormat()
    {
        QList<QVariantList> rows { { u"卡号"_s, u"姓名"_s }, { u"C1"_s, u"张三"_s } };
        rows.resize(65535);
        QVariantList corner(255);
        corner.append(u" "_s);
        rows.append(corner);
        const QString path = write(WorkbookKind::Xls, { { u"Sheet1"_s, rows } });
        QVERIFY(!path.isEmpty());
        const test::ChildRun run = test::runWithMemoryBound(512 * 1024 * 1024, [&] {
            return sheetRows(path).join(u'\n').toUtf8();
        });
        QVERIFY(run.finished);
        qInfo("reading the sheet raised the resident size by %lld KiB", run.grownKiB);
        QCOMPARE(QString::fromUtf8(run.output), u"2: C1|张三"_s);
        QVERIFY2(run.grownKiB < 320 * 1024, qPrintable(QString::number(run.grownKiB)));
    }

    // The formulas whose saved 0 stands for a text: they end in a text, a joining with & or a
    // function that gives a text.
    void formulaGivesText_data()
    {
        QTest::addColumn<QByteArray>("tokens");
        QTest::addColumn<bool>("text");
        QTest::newRow("\"A\"&\"002\"") << QByteArray::fromHex("17010041170300303032" "08") << true;
        QTest::newRow("\"A002\"") << QByteArray::fromHex("17040041303032" "15") << true;
        QTest::newRow("UPPER(\"a\")") << QByteArray::fromHex("17010061" "417100") << true;
        QTest::newRow("CONCATENATE(\"A\",\"1\")")
            << QByteArray::fromHex("17010041" "17010031" "42025001") << true;
        QTest::newRow("&, then a blank") << QByteArray::fromHex("1701004117010031" "08" "19400100")
                                         << true;
        QTest::newRow("10+2.5") << QByteArray::fromHex("1e0a00" "1f0000000000000440" "03") << false;
        QTest::newRow("SUM(A1:A3)") << QByteArray::fromHex("2500000200" "00c000c0" "19100000") << false;
        QTest::newRow("LEN(\"abc\")") << QByteArray::fromHex("1703006162" "63" "412000") << false;
        QTest::newRow("IF: either") << QByteArray::fromHex("1d01" "19020400" "17010041" "19080300"
                                                            "1e0000" "19080300" "42030100")
                                    << false;
        QTest::newRow("cut short") << QByteArray::fromHex("170500413030") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void formulaGivesText()
    {
        QFETCH(QByteArray, tokens);
        QFETCH(bool, text);
        QCOMPARE(db::formulaGivesText(tokens), text);
    }
};

QTEST_GUILESS_MAIN(TestExcelConn)
#include "tst_excelconn.moc"
