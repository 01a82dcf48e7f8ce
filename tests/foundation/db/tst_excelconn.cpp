// The workbook connection on workbooks written by real tools (.xls, .xlsx with shared and with
// inline texts): cells as texts, rows kept by their place, the sheet found by its name, and
// readable failures.

#include "tests/support/workbooks.h"

#include "foundation/db/excelconn.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::WorkbookKind;

Q_DECLARE_METATYPE(test::WorkbookKind)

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
            db::CAdoConnExcel book;
            book.Connect(path);
            book.GetRecordset(sheet);
        } catch (const db::DbError &e) {
            return e.description();
        }
        return {};
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<WorkbookKind>("kind");
        QTest::newRow("xls") << WorkbookKind::Xls;
        QTest::newRow("xlsx") << WorkbookKind::Xlsx;
        QTest::newRow("xlsx inline") << WorkbookKind::XlsxInline;
    }

    // Another sheet before Sheet1, a header, numbers as Excel's General shows them (whole numbers
    // in full up to 15 digits, no binary noise), a date, a text in runs, cells left out, an empty
    // row in the middle kept and empty rows at the end dropped.
    void readsTheCellsAsTexts()
    {
        QFETCH_GLOBAL(WorkbookKind, kind);
        const QList<test::SheetData> sheets {
            { u"其他"_s, { { u"not this"_s } } },
            { u"Sheet1"_s,
              { { u"卡号"_s, u"姓名"_s, u"电话"_s },
                { u"a'b\"c"_s, 3.05, 13800138000.0, 12, QDate(1990, 1, 2) },
                { u"x"_s, QVariant(), QVariant(), -5.5 },
                { u"y"_s, -0.0, 0.1 + 0.2, 123456789012345.0, 1e20 },
                { QStringList { u"张"_s, u"三"_s, u"丰"_s } },
                {},
                { 7, u"张三"_s, u" 8 "_s },
                {},
                {} } },
        };
        const QString path = write(kind, sheets);
        QVERIFY(!path.isEmpty());
        db::CAdoConnExcel book;
        book.Connect(path);
        const QList<QStringList> rows = book.GetRecordset(u"sheet1"_s);
        const QList<QStringList> expected {
            { u"a'b\"c"_s, u"3.05"_s, u"13800138000"_s, u"12"_s, u"1990-01-02"_s },
            { u"x"_s, u""_s, u""_s, u"-5.5"_s },
            { u"y"_s, u"0"_s, u"0.3"_s, u"123456789012345"_s, u"1e+20"_s },
            { u"张三丰"_s },
            {},
            { u"7"_s, u"张三"_s, u" 8 "_s },
        };
        QCOMPARE(rows, expected);
    }

    void headerOnlyHasNoRows()
    {
        QFETCH_GLOBAL(WorkbookKind, kind);
        const QString path = write(kind, { { u"Sheet1"_s, { { u"卡号"_s, u"姓名"_s } } } });
        db::CAdoConnExcel book;
        book.Connect(path);
        QVERIFY(book.GetRecordset(u"Sheet1"_s).isEmpty());
    }

    void missingSheetIsRefused()
    {
        QFETCH_GLOBAL(WorkbookKind, kind);
        const QString path = write(kind, { { u"会员"_s, { { u"卡号"_s }, { u"1"_s } } } });
        QCOMPARE(failure(path), u"EXCEL工作簿中没有名为Sheet1的工作表!"_s);
    }

    // Not a workbook: a text file, a zip without a workbook in it, a file cut short, no file.
    void unreadableFilesAreRefused()
    {
        QFETCH_GLOBAL(WorkbookKind, kind);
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
};

QTEST_GUILESS_MAIN(TestExcelConn)
#include "tst_excelconn.moc"
