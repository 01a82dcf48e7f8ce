// The workbook connection on workbooks written by real tools (.xls, .xlsx with shared and with
// inline texts; LibreOffice, gnumeric, openpyxl and xlwt): cells as texts, rows handed out with
// their numbers as the sheet is read, formulas as their saved results or as no value, the sheet
// found by its name, readable failures, and what a sheet's reach costs in memory.

#include "tests/support/workbooks.h"

#include "foundation/db/excelconn.h"
#include "foundation/db/xlsrecords.h"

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

// A row as "number: cell|cell|...", a number's text marked "#" and a formula without a result
// "?", so a comparison shows the kinds too.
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
        default:
            cells << cell.text;
        }
    }
    return QString::number(row.number) + u": "_s + cells.join(u'|');
}

QStringList sheetRows(const QString &path, const QString &sheet = u"Sheet1"_s)
{
    db::CAdoConnExcel book;
    book.Connect(path);
    QStringList rows;
    for (db::ExcelRows it = book.GetRecordset(sheet); it.next();)
        rows << rowText(it.row());
    return rows;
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
