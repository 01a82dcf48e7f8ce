// Members imported from workbooks the test writes (.xls and .xlsx) and from those LibreOffice,
// gnumeric, openpyxl and xlwt wrote, on both back ends: the number test of the points, the counts
// with twins skipped (card number or phone, in the account or earlier in the sheet), a second run
// adding nobody, the fixed columns of an imported card, empty rows passed over, and every stop
// (told with its cell) and unreadable or damaged workbook leaving the account untouched, import
// type included; an import that commits leaves the member tables analysed (and vacuumed on the
// service back end).

#include "tests/support/testservice.h"
#include "tests/support/workbooks.h"

#include "members/engine/excelimport.h"
#include "members/engine/topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/excelconn.h"
#include "foundation/db/statistics.h"
#include "foundation/util/decimal.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;
using test::WorkbookKind;

Q_DECLARE_METATYPE(test::WorkbookKind)

namespace {

const QDate Today(2026, 12, 13);

struct Fixture
{
    test::TestService service { test::currentBackend() };
    db::CAdoConn conn;
    qint64 userid = service.userid;
    qint64 ygid = service.adminYgid;
    QTemporaryDir dir;
    QStringList announced;

    Fixture()
    {
        const qint64 lid
            = conn.Insert(u"hy_hylei"_s, { { "userid", userid }, { "ming", u"金卡"_s } });
        conn.Insert(u"hy_hy"_s,
                    { { "userid", userid },
                      { "lid", lid },
                      { "bianhao", u"K001"_s },
                      { "ming", u"老王"_s },
                      { "dianhua", u"13800000001"_s } });
        conn.setChangeReceiver([this](const QStringList &topics) { announced += topics; });
    }

    QString workbook(WorkbookKind kind, const QList<QVariantList> &rows)
    {
        return write(kind, test::importSheet(rows));
    }
    QString write(WorkbookKind kind, const QList<test::SheetData> &sheets)
    {
        const QString path = dir.filePath(
            u"book%1.%2"_s.arg(++m_books).arg(kind == WorkbookKind::Xls ? u"xls"_s : u"xlsx"_s));
        return test::writeWorkbook(path, kind, sheets) ? path : QString();
    }

    ExcelImportResult run(const QString &path)
    {
        return importMembersFromWorkbook(conn, userid, ygid, path, Today);
    }

    int count(const db::Sql &sql) { return conn.GetRecordset(sql).size(); }
    int members() { return count(db::Sql("select hyid from hy_hy where userid=?", { userid })); }
    int importTypes()
    {
        return count(db::Sql("select lid from hy_hylei where ming=? and userid=?",
                             { kImportCardType, userid }));
    }

private:
    int m_books = 0;
};

void addKinds()
{
    QTest::addColumn<WorkbookKind>("kind");
}

} // namespace

class TestExcelImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("leading zeros") << u"007"_s << true << u"7"_s;
        QTest::newRow("decimals as written") << u"12.50"_s << true << u"12.50"_s;
        QTest::newRow("zeros before the point") << u"012.050"_s << true << u"12.050"_s;
        QTest::newRow("zero") << u"000"_s << true << u"0"_s;
        QTest::newRow("blanks around") << u" 8 "_s << true << u"8"_s;
        QTest::newRow("tab and line end") << u"\t8\r\n"_s << true << u"8"_s;
        QTest::newRow("full-width blank") << u"\u30008"_s << false << u"\u30008"_s;
        QTest::newRow("beyond 32 bits") << u"04294967296"_s << true << u"4294967296"_s;
        QTest::newRow("260 digits") << QString(260, u'1') << true << QString(260, u'1');
        QTest::newRow("261 digits") << QString(261, u'1') << false << QString(261, u'1');
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blank") << u"  "_s << false << QString();
        QTest::newRow("minus") << u"-5"_s << false << u"-5"_s;
        QTest::newRow("plus") << u"+5"_s << false << u"+5"_s;
        QTest::newRow("thousands") << u"1,000"_s << false << u"1,000"_s;
        QTest::newRow("nothing after the point") << u"1."_s << false << u"1."_s;
        QTest::newRow("nothing before the point") << u".5"_s << false << u".5"_s;
        QTest::newRow("two points") << u"1.2.3"_s << false << u"1.2.3"_s;
        QTest::newRow("exponent") << u"1e3"_s << false << u"1e3"_s;
        QTest::newRow("trailing character") << u"12中"_s << false << u"12中"_s;
        QTest::newRow("full-width digits") << u"１２"_s << false << u"１２"_s;
        QTest::newRow("blank inside") << u"1 2"_s << false << u"1 2"_s;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, normalised);
        QCOMPARE(ParseNumber(text), ok);
        QCOMPARE(text, normalised);
    }

    void importsAndSkipsTwins_data()
    {
        addKinds();
        QTest::newRow("xls") << WorkbookKind::Xls;
        QTest::newRow("xlsx") << WorkbookKind::Xlsx;
    }
    void importsAndSkipsTwins()
    {
        QFETCH(WorkbookKind, kind);
        Fixture f;
        const QString quoted = u"it's \"q\""_s;
        const QString path
            = f.workbook(kind,
                         {
                             { u"A1"_s, u"张三"_s, u"13900000001"_s, u"东街1号"_s, u" 012 "_s },
                             { u"K001"_s, u"卡号已有"_s, u"13900000002"_s }, // the account's card
                             { u"A2"_s, u"电话已有"_s, u"13800000001"_s }, // the account's phone
                             { u"A3"_s, u"王五"_s, QVariant(), QVariant(), 3.05 },
                             { u"A1"_s, u"再来"_s, u"13900000009"_s }, // the card of a row above
                             { u"A4"_s, u"赵六"_s, u"13900000001"_s }, // the phone of a row above
                             { quoted, u"引号"_s, u"123"_s, QVariant(), u" "_s, u"多余"_s },
                             { 1001, u"数字卡号"_s, 13700000000.0, QVariant(), 15 },
                             { u" A5 "_s, u"空格"_s, u"13900000005"_s }, // stored as A5
                             { u"K001 "_s, u"卡号已有"_s, u"13900000006"_s }, // but for a blank
                         });
        QVERIFY(!path.isEmpty());

        const ExcelImportResult first = f.run(path);
        QVERIFY2(first.ok(), qPrintable(first.refusal));
        QCOMPARE(first.imported, 5);
        QCOMPARE(first.skipped, 5);
        QCOMPARE(importDoneText(first), u"数据导入成功!\n导入 5 个会员,跳过 5 个已有会员。"_s);
        QCOMPARE(f.announced, (QStringList { topics::CardTypes, topics::Members }));

        // The cards as written, and the import type with every switch off.
        db::Recordset rs = f.conn.GetRecordset(
            db::Sql("select a.bianhao,a.ming,a.dianhua,a.dizhi,a.jifen,a.pinyin,a.nong,a.chusheng,a.srmd,"
                    "a.zheng,a.ygid,a.qq,a.xiaofei,a.yufu,a.daoqi,a.zuofei,a.beizhu,"
                    "b.jifen as tj,b.zhekou,b.jici,b.chongzhi,b.daoqi as td,b.beizhu as tb"
                    " from hy_hy a join hy_hylei b on b.lid=a.lid and b.userid=a.userid"
                    " where a.userid=? and b.ming=? order by a.hyid",
                    { f.userid, kImportCardType }));
        QStringList cards;
        for (; !rs.atEnd(); rs.next()) {
            cards << rs.text(u"bianhao") + u'|' + rs.text(u"ming") + u'|' + rs.text(u"dianhua")
                    + u'|' + rs.text(u"dizhi") + u'|' + rs.decimal(u"jifen").toPlainText();
            QCOMPARE(rs.date(u"chusheng"), QDate(1990, 1, 1));
            QCOMPARE(rs.integer(u"srmd"), 101);
            QCOMPARE(rs.date(u"daoqi"), Today);
            QCOMPARE(rs.integer(u"ygid"), f.ygid);
            QVERIFY(rs.decimal(u"xiaofei").isZero() && rs.decimal(u"yufu").isZero());
            QCOMPARE(rs.integer(u"nong") + rs.integer(u"zuofei"), 0);
            for (const char16_t *empty : { u"pinyin", u"zheng", u"qq", u"beizhu", u"tb" })
                QCOMPARE(rs.text(empty), QString());
            for (const char16_t *off : { u"tj", u"zhekou", u"jici", u"chongzhi", u"td" })
                QCOMPARE(rs.integer(off), 0);
        }
        QCOMPARE(cards,
                 (QStringList { u"A1|张三|13900000001|东街1号|12"_s, u"A3|王五|||3.05"_s,
                                quoted + u"|引号|123||0"_s, u"1001|数字卡号|13700000000||15"_s,
                                u"A5|空格|13900000005||0"_s }));

        // Again: nobody new, the same import type.
        f.announced.clear();
        const ExcelImportResult second = f.run(path);
        QCOMPARE(second.imported, 0);
        QCOMPARE(second.skipped, 10);
        QCOMPARE(f.members(), 6);
        QCOMPARE(f.importTypes(), 1);
        QCOMPARE(f.announced, QStringList { topics::Members });
    }

    // The import leaves the planner counting the members the account holds now.
    void analysesTheMembers()
    {
        Fixture f;
        const QString path = f.workbook(WorkbookKind::Xlsx,
                                        { { u"A1"_s, u"张三"_s, u"13900000001"_s },
                                          { u"A2"_s, u"李四"_s },
                                          { u"A3"_s, u"王五"_s, u"13900000003"_s } });
        QVERIFY(f.run(path).ok());
        // The embedded back end analyses beside, once the import's posting returned.
        db::waitForAnalysesBeside();
        qint64 planned = -1;
        if (f.conn.backend() == db::Backend::Sqlite) {
            // Each index's statistics start with the rows it counted.
            for (db::Recordset rs = f.conn.GetRecordset(
                     db::Sql("select stat from sqlite_stat1 where tbl='hy_hy'"));
                 !rs.atEnd(); rs.next())
                planned = std::max(planned, rs.text(u"stat").section(u' ', 0, 0).toLongLong());
        } else {
            planned = f.conn.GetRecordset(db::Sql("select reltuples::bigint as n from pg_class "
                                                  "where oid=to_regclass(?)",
                                                  { u"hy_hy"_s }))
                          .integer(u"n");
        }
        QCOMPARE(planned, qint64(f.members()));
        // On the service back end the members' pages are marked visible to all, so the
        // reminders' counts read their indexes alone from the first opening on.
        if (f.conn.backend() == db::Backend::Postgres)
            QVERIFY(f.conn.GetRecordset(db::Sql("select relallvisible as n from pg_class"
                                                " where oid=to_regclass(?)",
                                                { u"hy_hy"_s }))
                        .integer(u"n")
                    > 0);
    }

    // A stop anywhere in the sheet leaves the account as it was, the import type included.
    // The bad row stands after an empty one, as row 4 of the sheet.
    void stopWritesNothing_data()
    {
        addKinds();
        QTest::addColumn<QVariantList>("bad");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("column");
        QTest::newRow("no card number, xls") << WorkbookKind::Xls
                                             << QVariantList { QVariant(), u"某人"_s }
                                             << kImportNoCardNumber << 1;
        QTest::newRow("blank card number, xlsx") << WorkbookKind::Xlsx
                                                 << QVariantList { u" "_s, u"某人"_s }
                                                 << kImportNoCardNumber << 1;
        QTest::newRow("16-digit card number, xls")
            << WorkbookKind::Xls << QVariantList { 1234567890123456.0, u"某人"_s }
            << kImportLongCardNumber << 1;
        QTest::newRow("16-digit card number, xlsx")
            << WorkbookKind::Xlsx << QVariantList { 1234567890123456.0, u"某人"_s }
            << kImportLongCardNumber << 1;
        QTest::newRow("no holder, xlsx")
            << WorkbookKind::Xlsx << QVariantList { u"B9"_s } << kImportNoHolder << 2;
        QTest::newRow("points 1,000, xls")
            << WorkbookKind::Xls
            << QVariantList { u"B9"_s, u"某人"_s, QVariant(), QVariant(), u"1,000"_s }
            << kImportPointsNotNumber << 5;
        QTest::newRow("points 12中, xlsx")
            << WorkbookKind::Xlsx
            << QVariantList { u"B9"_s, u"某人"_s, QVariant(), QVariant(), u"12中"_s }
            << kImportPointsNotNumber << 5;
        QTest::newRow("points beyond what a card holds, xls")
            << WorkbookKind::Xls
            << QVariantList { u"B9"_s, u"某人"_s, QVariant(), QVariant(), u"99999999999999"_s }
            << kImportPointsNotNumber << 5;
        // One character past what the import takes, blanks included (those around a card
        // number are not stored, but count here).
        const QString chars256 = QString(255, u'王') + u'a';
        QTest::newRow("card number of 256 characters, xlsx")
            << WorkbookKind::Xlsx
            << QVariantList { u" "_s + QString(254, u'9') + u" "_s, u"某人"_s } << kImportLongCard
            << 1;
        QTest::newRow("holder of 256 characters, xls")
            << WorkbookKind::Xls << QVariantList { u"B9"_s, chars256 } << kImportLongHolder << 2;
        QTest::newRow("phone of 256 digits, xlsx inline")
            << WorkbookKind::XlsxInline << QVariantList { u"B9"_s, u"某人"_s, QString(256, u'1') }
            << kImportLongPhone << 3;
        QTest::newRow("address of 256 characters, xlsx")
            << WorkbookKind::Xlsx << QVariantList { u"B9"_s, u"某人"_s, QVariant(), chars256 }
            << kImportLongAddress << 4;
        QTest::newRow("address of 32767 characters, xlsx")
            << WorkbookKind::Xlsx
            << QVariantList { u"B9"_s, u"某人"_s, QVariant(), QString(32767, u'路') }
            << kImportLongAddress << 4;
        QTest::newRow("points of 256 characters, xls")
            << WorkbookKind::Xls
            << QVariantList { u"B9"_s, u"某人"_s, QVariant(), QVariant(), QString(255, u' ') + u'5' }
            << kImportPointsNotNumber << 5;
    }
    void stopWritesNothing()
    {
        QFETCH(WorkbookKind, kind);
        QFETCH(QVariantList, bad);
        QFETCH(QString, message);
        QFETCH(int, column);
        Fixture f;
        const QString path
            = f.workbook(kind, { { u"B1"_s, u"甲"_s }, {}, bad, { u"B2"_s, u"乙"_s } });
        QVERIFY(!path.isEmpty());
        const ExcelImportResult result = f.run(path);
        QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));
        QCOMPARE(result.refusal, importStopText(message, 4, column));
        QVERIFY(result.refusal.contains(u"第4行第"_s));
        QCOMPARE(f.members(), 1);
        QCOMPARE(f.importTypes(), 0);
        QVERIFY(f.announced.isEmpty());
    }

    // Texts of the most characters the import takes come in whole.
    void textsAtTheLimitComeInWhole_data()
    {
        addKinds();
        QTest::newRow("xls") << WorkbookKind::Xls;
        QTest::newRow("xlsx") << WorkbookKind::Xlsx;
        QTest::newRow("xlsx inline") << WorkbookKind::XlsxInline;
    }
    void textsAtTheLimitComeInWhole()
    {
        QFETCH(WorkbookKind, kind);
        Fixture f;
        const QVariantList row { u" "_s + QString(253, u'9') + u" "_s, QString(255, u'王'),
                                 QString(255, u'1'), QString(253, u'路') + u"1a"_s,
                                 QString(250, u' ') + u"12"_s };
        const QString path = f.workbook(kind, { row });
        QVERIFY(!path.isEmpty());
        const ExcelImportResult result = f.run(path);
        QVERIFY2(result.ok(), qPrintable(result.refusal + result.failure));
        const db::Recordset rs = f.conn.GetRecordset(db::Sql(
            "select bianhao,ming,dianhua,dizhi,jifen from hy_hy where ming<>? and userid=?",
            { u"老王"_s, f.userid }));
        QCOMPARE(rs.size(), 1);
        QCOMPARE(rs.text(u"bianhao"), QString(253, u'9'));
        QCOMPARE(rs.text(u"ming"), row.at(1).toString());
        QCOMPARE(rs.text(u"dianhua"), row.at(2).toString());
        QCOMPARE(rs.text(u"dizhi"), row.at(3).toString());
        QCOMPARE(rs.decimal(u"jifen").toPlainText(), u"12"_s);
    }

    // A shop's member list with an ordinary postal address comes in, every row of it.
    void anOrdinaryAddressComesIn_data()
    {
        addKinds();
        QTest::newRow("xls") << WorkbookKind::Xls;
        QTest::newRow("xlsx") << WorkbookKind::Xlsx;
    }
    void anOrdinaryAddressComesIn()
    {
        QFETCH(WorkbookKind, kind);
        Fixture f;
        const QString address = u"广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B1栋3楼305室"_s;
        const QString path = f.workbook(kind,
                                        { { u"A1"_s, u"张三"_s, u"13900000001"_s, u"东街1号"_s },
                                          { u"A2"_s, u"李四"_s, u"13900000002"_s },
                                          { u"A3"_s, u"王五"_s, u"13900000003"_s, address } });
        QVERIFY(!path.isEmpty());
        const ExcelImportResult result = f.run(path);
        QVERIFY2(result.ok(), qPrintable(result.refusal + result.failure));
        QCOMPARE(result.imported, 3);
        QCOMPARE(f.conn.GetRecordset(db::Sql("select dizhi from hy_hy where bianhao=? and userid=?",
                                             { u"A3"_s, f.userid }))
                     .text(u"dizhi"),
                 address);
    }
    // A sheet of only the header, or an empty one, imports nobody and still succeeds, making the
    // import type.
    void headerOnlySheet_data()
    {
        QTest::addColumn<bool>("header");
        QTest::newRow("header only") << true;
        QTest::newRow("empty") << false;
    }
    void headerOnlySheet()
    {
        QFETCH(bool, header);
        Fixture f;
        const QString path = header ? f.workbook(WorkbookKind::Xls, {})
                                    : f.write(WorkbookKind::Xlsx, { { kImportSheet, {} } });
        const ExcelImportResult result = f.run(path);
        QVERIFY(result.ok());
        QCOMPARE(result.imported + result.skipped, 0);
        QCOMPARE(f.importTypes(), 1);
    }

    // A workbook that cannot be read says why before anything is written.
    void unreadableWorkbookWritesNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("not a workbook") << u"text"_s;
        QTest::newRow("no Sheet1") << u"other sheet"_s;
    }
    void unreadableWorkbookWritesNothing()
    {
        QFETCH(QString, what);
        Fixture f;
        QString path = f.dir.filePath(u"members.xls"_s);
        QString expected = db::CAdoConnExcel::notAWorkbook(path);
        if (what == u"text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("B1,甲\n");
        } else {
            path = f.write(WorkbookKind::Xlsx, { { u"会员"_s, { { u"卡号"_s }, { u"B1"_s } } } });
            expected = db::CAdoConnExcel::noSheet(kImportSheet);
        }
        const ExcelImportResult result = f.run(path);
        QCOMPARE(result.failure, expected);
        QVERIFY(!result.ok());
        QCOMPARE(f.members(), 1);
        QCOMPARE(f.importTypes(), 0);
    }

    // The workbooks of other programs: their members as the sheet shows them (no indentation of
    // gnumeric's XML in a card number or name, formulas as their results, the empty row passed
    // over, phones typed as numbers into a date column as the numbers), or the stop at the cell
    // whose value the workbook does not hold.
    void importsTheWorkbooksOfOtherPrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("refusal");
        const QStringList members {
            u"A001|张三丰|13800138000|东街1号|12"_s, u"A002|李四||西街|12.5"_s,
            u"1003|王五|13900000005|东街1号|3.05"_s, u"A004|张三丰|13900000006|南街|0"_s,
        };
        QTest::newRow("gnumeric xlsx") << u"gnumeric.xlsx"_s << members << QString();
        QTest::newRow("gnumeric xls") << u"gnumeric.xls"_s << members << QString();
        QTest::newRow("libreoffice xlsx") << u"libreoffice.xlsx"_s << members << QString();
        // LibreOffice saved the text of ="A"&"002" into the .xls as 0.
        QTest::newRow("libreoffice xls") << u"libreoffice.xls"_s << QStringList()
                                         << importStopText(kImportNoValue, 4, 1);
        QTest::newRow("16 digits, libreoffice xlsx") << u"libreoffice-long-card.xlsx"_s
                                                     << QStringList()
                                                     << importStopText(kImportLongCardNumber, 3, 1);
        QTest::newRow("16 digits, gnumeric xls") << u"gnumeric-long-card.xls"_s << QStringList()
                                                 << importStopText(kImportLongCardNumber, 3, 1);
        // Phones typed as numbers into a column formatted as dates, each member's own.
        const QStringList dates {
            u"D001|张三|13800138000|东街1号|10"_s, u"D002|李四|13900139000|西街|20"_s,
            u"D003|王五|13700137000|南街|30"_s,    u"D004|赵六|87654321|12345678|40"_s,
            u"D005|孙七|2026-12-14|北街|0"_s,
        };
        QTest::newRow("dates, libreoffice xlsx") << u"libreoffice-dates.xlsx"_s << dates << QString();
        QTest::newRow("dates, libreoffice xls") << u"libreoffice-dates.xls"_s << dates << QString();
        QTest::newRow("dates, gnumeric xlsx") << u"gnumeric-dates.xlsx"_s << dates << QString();
        QTest::newRow("dates, gnumeric xls") << u"gnumeric-dates.xls"_s << dates << QString();
        QTest::newRow("openpyxl") << u"openpyxl.xlsx"_s << QStringList()
                                  << importStopText(kImportNoValue, 3, 5);
        QTest::newRow("xlwt") << u"xlwt.xls"_s << QStringList()
                              << importStopText(kImportNoValue, 3, 5);
    }
    void importsTheWorkbooksOfOtherPrograms()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, cards);
        QFETCH(QString, refusal);
        Fixture f;
        const ExcelImportResult result = f.run(test::sheetsFile(file));
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(result.imported, int(cards.size()));
        QStringList imported;
        for (db::Recordset rs = f.conn.GetRecordset(
                 db::Sql("select a.bianhao,a.ming,a.dianhua,a.dizhi,a.jifen from hy_hy a "
                         "join hy_hylei b on b.lid=a.lid and b.userid=a.userid "
                         "where a.userid=? and b.ming=? order by a.hyid",
                         { f.userid, kImportCardType }));
             !rs.atEnd(); rs.next())
            imported << rs.text(u"bianhao") + u'|' + rs.text(u"ming") + u'|' + rs.text(u"dianhua")
                    + u'|' + rs.text(u"dizhi") + u'|' + rs.decimal(u"jifen").toPlainText();
        QCOMPARE(imported, cards);
        if (!refusal.isEmpty())
            QCOMPARE(f.importTypes(), 0);
        // A second run finds every member there.
        if (refusal.isEmpty())
            QCOMPARE(f.run(test::sheetsFile(file)).skipped, int(cards.size()));
    }

    // Rows are written as they are read: a sheet damaged after thousands of good rows leaves the
    // account as it was.
    void damagedSheetWritesNothing()
    {
        Fixture f;
        QList<QVariantList> rows;
        for (int i = 0; i < 3000; ++i)
            rows.append({ u"D%1"_s.arg(i), u"会员%1"_s.arg(i) });
        const QString whole = f.workbook(WorkbookKind::XlsxInline, rows);
        const QString cut = f.dir.filePath(u"cut.xlsx"_s);
        QVERIFY(test::writeCutWorkbook(whole, cut, 200000));
        QCOMPARE(f.run(cut).failure, db::CAdoConnExcel::notAWorkbook(cut));
        QCOMPARE(f.members(), 1);
        QCOMPARE(f.importTypes(), 0);
    }

    // A small workbook whose sheet reaches far, or holds blank lines, other text or a comment
    // between its rows: what stands outside the values costs nothing held, and a text longer
    // than a cell holds stops the import at its cell with nothing written. Each import runs in a
    // process of its own whose memory is bounded.
    void aSheetsReachDoesNotMatterToMemory_data()
    {
        QTest::addColumn<QByteArray>("lastCell"); // in the last column of every row
        QTest::addColumn<QByteArray>("line"); // lines of it after the header row
        QTest::addColumn<int>("lineMiB"); // that many mebibytes of them, inside `around`
        QTest::addColumn<QByteArrayList>("around");
        QTest::addColumn<int>("cellMiB"); // one text cell of that size in the first row instead
        QTest::addColumn<QString>("stop");
        const QByteArray blanks = QByteArray(62, ' ') + "\r\n";
        QTest::newRow("a blank text in the last column")
            << QByteArray("<is><t xml:space=\"preserve\"> </t></is>") << QByteArray() << 0
            << QByteArrayList() << 0 << QString();
        QTest::newRow("a value in the last column")
            << QByteArray("<is><t>x</t></is>") << QByteArray() << 0 << QByteArrayList() << 0
            << QString();
        QTest::newRow("blank lines between the rows")
            << QByteArray() << blanks << 160 << QByteArrayList { {}, {} } << 0 << QString();
        QTest::newRow("text between the rows") << QByteArray() << QByteArray(64, 'x') << 160
                                               << QByteArrayList { {}, {} } << 0 << QString();
        QTest::newRow("a comment between the rows")
            << QByteArray() << QByteArray(64, 'x') << 160 << QByteArrayList { "<!--", "-->" } << 0
            << QString();
        QTest::newRow("a text of 300 MiB") << QByteArray() << QByteArray() << 0 << QByteArrayList()
                                           << 300 << importStopText(kImportTooLong, 2, 2);
    }
    void aSheetsReachDoesNotMatterToMemory()
    {
        QFETCH(QByteArray, lastCell);
        QFETCH(QByteArray, line);
        QFETCH(int, lineMiB);
        QFETCH(QByteArrayList, around);
        QFETCH(int, cellMiB);
        QFETCH(QString, stop);
        Fixture f;
        constexpr int Rows = 4000;
        constexpr int RowsAPiece = 100;
        const auto row = [](int r, const QByteArray &name, const QByteArray &last) {
            const QByteArray n = QByteArray::number(r);
            return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>C" + n
                + "</t></is></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>" + name
                + "</t></is></c>" + last + "</row>";
        };
        QByteArray lines;
        while (!line.isEmpty() && lines.size() < 1024 * 1024)
            lines += line;
        const QString path = f.dir.filePath(u"reach.xlsx"_s);
        QVERIFY(test::writeStreamedWorkbook(path, [&](qint64 piece) -> QByteArray {
            if (cellMiB > 0) {
                if (piece == 0)
                    return row(1, "持卡人", {})
                        + R"(<row r="2"><c r="A2" t="inlineStr"><is><t>C2</t></is></c>)"
                          R"(<c r="B2" t="inlineStr"><is><t>)";
                if (piece <= cellMiB)
                    return QByteArray(1024 * 1024, 'x');
                return piece == cellMiB + 1 ? "</t></is></c></row>" : QByteArray();
            }
            if (piece == 0)
                return row(1, "持卡人", {}) + around.value(0);
            if (piece < lineMiB)
                return lines;
            if (piece == lineMiB && lineMiB > 0)
                return lines + around.value(1);
            piece -= lineMiB + 1;
            if (piece * RowsAPiece >= Rows)
                return {};
            QByteArray rows;
            for (qint64 r = piece * RowsAPiece + 2; r < (piece + 1) * RowsAPiece + 2; ++r)
                rows += row(int(r), "会员",
                            lastCell.isEmpty() ? QByteArray()
                                               : R"(<c r="XFD)" + QByteArray::number(r)
                                    + R"(" t="inlineStr">)" + lastCell + "</c>");
            return rows;
        }));

        const test::ChildRun run = test::runWithMemoryBound(256 * 1024 * 1024, [&] {
            db::CAdoConn conn;
            const ExcelImportResult result
                = importMembersFromWorkbook(conn, f.userid, f.ygid, path, Today);
            return (QString::number(result.imported) + u'|' + result.failure + result.refusal)
                .toUtf8();
        });
        QVERIFY(run.finished);
        qInfo("the import raised the resident size by %lld KiB", run.grownKiB);
        const int imported = stop.isEmpty() ? Rows : 0;
        QCOMPARE(QString::fromUtf8(run.output), QString::number(imported) + u'|' + stop);
        QCOMPARE(f.members(), 1 + imported);
        QCOMPARE(f.importTypes(), stop.isEmpty() ? 1 : 0);
        QVERIFY2(run.grownKiB < 64 * 1024, qPrintable(QString::number(run.grownKiB)));
    }

    // A workbook of 5,000 shared texts of 32,000 characters imports in little memory, and the
    // holder that uses one stops it at its cell, past what the import takes or past what a cell
    // holds.
    void longSharedTextsStopAtTheirCell_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("stop");
        QTest::newRow("32,000 characters") << 32000 << kImportLongHolder;
        QTest::newRow("a cell's most and one") << int(db::kCellChars + 1) << kImportTooLong;
    }
    void longSharedTextsStopAtTheirCell()
    {
        QFETCH(int, chars);
        QFETCH(QString, stop);
        Fixture f;
        const QString path = f.dir.filePath(u"shared.xlsx"_s);
        QVERIFY(test::writeStreamedWorkbook(
            path,
            [](qint64 piece) -> QByteArray {
                return piece > 0 ? QByteArray()
                                 : R"(<row r="1"><c t="inlineStr"><is><t>卡号</t></is></c></row>)"
                                   R"(<row r="2"><c t="inlineStr"><is><t>C2</t></is></c>)"
                                   R"(<c t="s"><v>4999</v></c></row>)";
            },
            test::longSharedTexts(5000, chars)));
        const test::ChildRun run = test::runWithMemoryBound(100 * 1024 * 1024, [&] {
            db::CAdoConn conn;
            const ExcelImportResult result
                = importMembersFromWorkbook(conn, f.userid, f.ygid, path, Today);
            return (result.failure + result.refusal).toUtf8();
        });
        QVERIFY(run.finished);
        qInfo("the import raised the resident size by %lld KiB", run.grownKiB);
        QCOMPARE(QString::fromUtf8(run.output), importStopText(stop, 2, 2));
        QCOMPARE(f.members(), 1);
        QVERIFY2(run.grownKiB < 64 * 1024, qPrintable(QString::number(run.grownKiB)));
    }

    // A failure nobody foresaw is told in its own words, or without them when there is no memory
    // left to write them: the entry point throws nothing, and its handlers neither. The members'
    // change receiver fails here (once the import has committed), in a process of its own whose
    // memory is bounded, with words of 100 MiB that take twice that as a text.
    void anUnforeseenFailureIsToldEvenWithoutMemory_data()
    {
        QTest::addColumn<int>("whatMiB");
        QTest::addColumn<QString>("failure");
        QTest::newRow("its words") << 0 << kImportInternalError + u"\nunforeseen"_s;
        QTest::newRow("no memory for its words") << 100 << kImportInternalError;
    }
    void anUnforeseenFailureIsToldEvenWithoutMemory()
    {
        QFETCH(int, whatMiB);
        QFETCH(QString, failure);
        Fixture f;
        const QString path = f.workbook(WorkbookKind::Xlsx, { { u"A1"_s, u"张三"_s } });
        struct Unforeseen : std::exception
        {
            explicit Unforeseen(std::string words)
                : m_words(std::move(words))
            {
            }
            const char *what() const noexcept override { return m_words.c_str(); }
            std::string m_words;
        };
        const test::ChildRun run = test::runWithMemoryBound(256 * 1024 * 1024, [&] {
            db::CAdoConn conn;
            conn.setChangeReceiver([&](const QStringList &) {
                throw Unforeseen(whatMiB > 0 ? std::string(whatMiB * 1024 * 1024, 'x')
                                             : std::string("unforeseen"));
            });
            return importMembersFromWorkbook(conn, f.userid, f.ygid, path, Today).failure.toUtf8();
        });
        QVERIFY(run.finished);
        QCOMPARE(QString::fromUtf8(run.output), failure);
    }

    // 10,000 rows go in one run.
    void tenThousandRows()
    {
        Fixture f;
        QList<QVariantList> rows;
        for (int i = 0; i < 10000; ++i)
            rows.append({ u"C%1"_s.arg(i, 5, 10, QLatin1Char('0')), u"会员%1"_s.arg(i),
                          u"139%1"_s.arg(i, 8, 10, QLatin1Char('0')), u"地址"_s, i % 100 });
        rows.append({ u"K001"_s, u"老王"_s });
        const QString path = f.workbook(WorkbookKind::Xlsx, rows);
        const ExcelImportResult result = f.run(path);
        QVERIFY2(result.ok(), qPrintable(result.refusal));
        QCOMPARE(result.imported, 10000);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(f.members(), 10001);
    }
};

QTEST_GUILESS_MAIN(TestExcelImport)
#include "tst_excelimport.moc"
