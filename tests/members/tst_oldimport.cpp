// Members brought over from the older edition's database: categories found by name or created with
// every switch off, the members' own values copied, twins by card number or phone skipped and
// counted, and a failure anywhere leaving nothing behind.

#include "oldsource.h"
#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/jiubanconn.h"
#include "foundation/session/session.h"
#include "members/engine/excelimport.h"
#include "members/engine/oldimport.h"
#include "members/engine/reminders.h"
#include "members/engine/topics.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace tavelro;
using namespace tavelro::db;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

struct Fixture : test::Shop
{
    explicit Fixture(Backend backend)
        : Shop(backend)
        , source(service.dataRoot())
    {
        conn.setChangeReceiver([this](const QStringList &topics) { announced << topics; });
        admin = { service.adminYgid, service.adminNumber, u"系统管理员"_s };
        oldServer.m_strServer = source.path;
    }

    OldImportResult import(const Operator &op)
    {
        return importOldMembers(conn, oldServer, service.userid, op);
    }
    OldImportResult import() { return import(admin); }

    // The rows of a table of the account.
    int count(const char *table)
    {
        return conn.GetRecordset(Sql("select count(*) as n from ")
                                 + Sql::identifier(QString::fromLatin1(table))
                                 + Sql(" where userid=?", { service.userid }))
            .integer(u"n");
    }

    Recordset member(const QString &bianhao)
    {
        return conn.GetRecordset(
            Sql("select a.*,b.ming as lei from hy_hy a join hy_hylei b on b.lid=a.lid "
                "where a.bianhao=? and a.userid=?",
                { bianhao, service.userid }));
    }

    qint64 category(const QString &ming, int jifen, int daoqi)
    {
        return addCardType(ming,
                           { { "jifen", jifen }, { "daoqi", daoqi }, { "beizhu", u"原有"_s } });
    }

    // The database refuses members from the second one of this run on.
    void refuseSecondMember()
    {
        const bool sqlite = service.backend() == Backend::Sqlite;
        const QStringList statements = sqlite
            ? QStringList { u"create trigger refuse_hy before insert on hy_hy "
                            "when new.bianhao='B2' begin select raise(abort, 'refused'); end"_s }
            : QStringList { u"create function refuse_hy() returns trigger language plpgsql as "
                            "$$ begin if new.bianhao='B2' then raise exception 'refused'; end if; "
                            "return new; end $$"_s,
                            u"create trigger refuse_hy before insert on hy_hy for each "
                            "row execute function refuse_hy()"_s };
        for (const QString &statement : statements) {
            QSqlQuery q(conn.handle());
            QVERIFY2(q.exec(conn.nativeText(statement)), qPrintable(q.lastError().text()));
        }
    }

    test::OldSource source;
    CAdoConnJiubanSql oldServer;
    Operator admin;
    QStringList announced;
};

} // namespace

class TestOldImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Two members of a category the account lacks: one category, created with the older
    // remark and every switch off, both members in it with their own values; a member whose
    // category is gone goes under the import card type and is named in the counts.
    void newCategory()
    {
        QFETCH_GLOBAL(Backend, backend);
        Fixture f(backend);
        f.source.addCategory(7, u"金卡"_s, 5, u"老版本"_s);
        f.source.run(u"insert into hy (lid,bianhao,ming,pinyin,dianhua,dizhi,nong,chusheng,zheng,"
                     "qq,jifen,xiaofei,yufu,daoqi,zuofei,beizhu) values "
                     "(7,' A1 ','张三','zs','13800000001','北街',1,'1990-02-03 00:00:00',"
                     "'110','12345','120.5','300','45.25','2027-01-31',0,'老会员')"_s,
                     {});
        f.source.addMember(7, u"A2"_s, u"13800000002"_s);
        f.source.addMember(99, u"A3"_s, u"13800000003"_s);

        const OldImportResult r = f.import();
        QVERIFY(r.ok());
        QCOMPARE(r.imported, 3);
        QCOMPARE(r.skipped, 0);
        QCOMPARE(r.uncategorised, 1);
        QCOMPARE(oldImportSummary(r), u"数据导入成功!\n导入会员 3 个,跳过卡号或电话已存在的会员 0 个。"
                                      "\n其中 1 个会员的类别在2.0中已不存在,已归入“导入类别”。"_s);
        QCOMPARE(f.count("hy_hy"), 3);
        QCOMPARE(f.member(u"A3"_s).text(u"lei"), kImportCardType);
        QCOMPARE(f.member(u"A3"_s).text(u"dianhua"), u"13800000003"_s);

        const Recordset type = f.conn.GetRecordset(
            Sql("select * from hy_hylei where ming=? and userid=?", { u"金卡"_s, f.service.userid }));
        QCOMPARE(type.size(), 1);
        for (const char *column : { "chongzhi", "jifen", "zhekou", "jici", "daoqi" })
            QCOMPARE(type.integer(QString::fromLatin1(column)), 0);
        QCOMPARE(type.text(u"beizhu"), u"老版本"_s);
        for (const char *table : { "hy_hyjifen", "hy_hyzhekou", "hy_hychongzhi", "hy_hyjici" })
            QCOMPARE(f.count(table), 0);

        const Recordset a1 = f.member(u"A1"_s);
        QCOMPARE(a1.integer(u"lid"), type.integer(u"lid"));
        QCOMPARE(f.member(u"A2"_s).integer(u"lid"), type.integer(u"lid"));
        QCOMPARE(a1.text(u"ming"), u"张三"_s);
        QCOMPARE(a1.text(u"pinyin"), u"zs"_s);
        QCOMPARE(a1.text(u"dizhi"), u"北街"_s);
        QCOMPARE(a1.integer(u"nong"), 1);
        QCOMPARE(a1.date(u"chusheng"), QDate(1990, 2, 3));
        QCOMPARE(a1.text(u"zheng"), u"110"_s);
        QCOMPARE(a1.text(u"qq"), u"12345"_s);
        QCOMPARE(a1.decimal(u"jifen"), *Decimal::parse(u"120.5"));
        QCOMPARE(a1.decimal(u"xiaofei"), Decimal::fromInt(300));
        QCOMPARE(a1.decimal(u"yufu"), *Decimal::parse(u"45.25"));
        QCOMPARE(a1.date(u"daoqi"), QDate(2027, 1, 31));
        QCOMPARE(a1.integer(u"ygid"), f.service.adminYgid);
        QCOMPARE(a1.text(u"beizhu"), u"老会员"_s);
        // NULLs: empty texts, zero figures and flags, no dates.
        const Recordset a2 = f.member(u"A2"_s);
        QCOMPARE(a2.text(u"pinyin"), QString());
        QVERIFY(!a2.isNull(u"pinyin"));
        QCOMPARE(a2.decimal(u"jifen"), Decimal());
        QCOMPARE(a2.integer(u"zuofei"), 0);
        QVERIFY(a2.isNull(u"chusheng"));
        QVERIFY(a2.isNull(u"daoqi"));

        QVERIFY(f.announced.contains(topics::Members));
        QVERIFY(f.announced.contains(topics::CardTypes));
    }

    // A category named like one of the account's takes its members and stays as it was.
    void existingCategory()
    {
        QFETCH_GLOBAL(Backend, backend);
        Fixture f(backend);
        const qint64 lid = f.category(u"银卡"_s, 1, 1);
        f.source.addCategory(3, u"银卡"_s, 0, u"老版本"_s);
        f.source.addMember(3, u"S1"_s, QString());

        QCOMPARE(f.import().imported, 1);
        QCOMPARE(f.member(u"S1"_s).integer(u"lid"), lid);
        const Recordset type = f.conn.GetRecordset(
            Sql("select * from hy_hylei where ming=? and userid=?", { u"银卡"_s, f.service.userid }));
        QCOMPARE(type.size(), 1);
        QCOMPARE(type.integer(u"jifen"), 1);
        QCOMPARE(type.integer(u"daoqi"), 1);
        QCOMPARE(type.text(u"beizhu"), u"原有"_s);
        QVERIFY(!f.announced.contains(topics::CardTypes));
    }

    // Twins by card number or phone, in the account or earlier in the run, are skipped and
    // counted, blanks at a card number's ends aside; a second run adds nobody.
    void twinsSkipped()
    {
        QFETCH_GLOBAL(Backend, backend);
        Fixture f(backend);
        const qint64 silver = f.category(u"银卡"_s, 0, 0);
        f.addMember(silver, u"K1"_s, { { "dianhua", u"13900000001"_s } });
        // Stored before card numbers were trimmed.
        f.addMember(silver, u" K8 "_s, { { "dianhua", u"13900000008"_s } });
        const int categories = f.count("hy_hylei");
        f.source.addCategory(1, u"金卡"_s);
        f.source.addMember(1, u"K1"_s, u"13800000009"_s); // card number the account has
        f.source.addMember(1, u"K2"_s, u"13900000001"_s); // phone the account has
        f.source.addMember(1, u"K3"_s, u"13800000003"_s);
        f.source.addMember(1, u"K3"_s, u"13800000004"_s); // card number of the row before
        f.source.addMember(1, u"K5"_s, u"13800000003"_s); // phone of an earlier row
        f.source.addMember(1, u"K6"_s, QString()); // no phones: not twins by phone
        f.source.addMember(1, u"K7"_s, QString());
        f.source.addMember(1, u"  K1 "_s, u"13800000010"_s); // padded, the account has it trimmed
        f.source.addMember(1, u"K8"_s, u"13800000011"_s); // the account has it padded

        OldImportResult r = f.import();
        QCOMPARE(r.imported, 3);
        QCOMPARE(r.skipped, 6);
        QCOMPARE(f.member(u"K3"_s).text(u"dianhua"), u"13800000003"_s);
        QCOMPARE(f.count("hy_hy"), 5);

        f.announced.clear();
        r = f.import();
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.skipped, 9);
        QCOMPARE(f.count("hy_hy"), 5);
        QCOMPARE(f.count("hy_hylei"), categories + 1);
        QVERIFY(f.announced.isEmpty());
    }

    void emptySource()
    {
        QFETCH_GLOBAL(Backend, backend);
        Fixture f(backend);
        const int categories = f.count("hy_hylei");
        const OldImportResult r = f.import();
        QVERIFY(r.ok());
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.skipped, 0);
        QCOMPARE(f.count("hy_hy"), 0);
        QCOMPARE(f.count("hy_hylei"), categories);
        QCOMPARE(oldImportSummary(r), u"数据导入成功!\n导入会员 0 个,跳过卡号或电话已存在的会员 0 个。"_s);
    }

    // A refusal by the database, or a value that cannot be copied, stops the run: nothing of it
    // stays, new categories included, and nobody is told of changes.
    void stopLeavesNothing_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("jifen");
        QTest::addColumn<QString>("chusheng");
        QTest::newRow("database refuses") << true << u"1"_s << u"2001-01-01"_s;
        QTest::newRow("points not a number") << false << u"1,000"_s << u"2001-01-01"_s;
    }
    void stopLeavesNothing()
    {
        QFETCH_GLOBAL(Backend, backend);
        QFETCH(bool, refused);
        QFETCH(QString, jifen);
        QFETCH(QString, chusheng);
        Fixture f(backend);
        const int categories = f.count("hy_hylei");
        if (refused)
            f.refuseSecondMember();
        f.source.addCategory(1, u"金卡"_s);
        f.source.addCategory(2, u"铜卡"_s);
        f.source.addMember(1, u"B1"_s, u"13800000001"_s);
        f.source.addMember(2, u"B2"_s, u"13800000002"_s, jifen, chusheng);

        QVERIFY_THROWS_EXCEPTION(DbError, f.import());
        QCOMPARE(f.count("hy_hy"), 0);
        QCOMPARE(f.count("hy_hylei"), categories);
        QVERIFY(f.announced.isEmpty());
    }

    // Dates and flags as the older server may give them end up as this system stores them.
    void values_data()
    {
        QTest::addColumn<QVariant>("chusheng");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("date and time") << QVariant(u"2020-03-05 00:00:00"_s) << QDate(2020, 3, 5);
        QTest::newRow("short") << QVariant(u"2020-3-5"_s) << QDate(2020, 3, 5);
        QTest::newRow("slashes") << QVariant(u"2020/3/5 12:00:00"_s) << QDate(2020, 3, 5);
        QTest::newRow("iso with T") << QVariant(u"2020-03-05T08:00:00.000"_s) << QDate(2020, 3, 5);
        QTest::newRow("29 February") << QVariant(u"2024-02-29"_s) << QDate(2024, 2, 29);
        QTest::newRow("empty") << QVariant(u""_s) << QDate();
        QTest::newRow("null") << QVariant() << QDate();
    }
    void values()
    {
        QFETCH_GLOBAL(Backend, backend);
        QFETCH(QVariant, chusheng);
        QFETCH(QDate, expected);
        Fixture f(backend);
        f.source.addCategory(1, u"金卡"_s);
        f.source.addMember(1, u"D1"_s, QString(), {}, chusheng);
        QCOMPARE(f.import().imported, 1);
        const Recordset d1 = f.member(u"D1"_s);
        QCOMPARE(d1.date(u"chusheng"), expected);
        // The birthday reminders find the member by the key written with it.
        const QVariant key = members::birthdayKey(expected);
        QCOMPARE(d1.isNull(u"srmd"), key.isNull());
        if (!key.isNull())
            QCOMPARE(d1.integer(u"srmd"), key.toLongLong());
    }

    // An operator without 会员信息 imports nothing.
    void needsRight()
    {
        QFETCH_GLOBAL(Backend, backend);
        Fixture f(backend);
        const qint64 ygid = f.conn.Insert(u"hy_yuangong"_s, { { "userid", f.service.userid },
                                                              { "bianhao", u"0001"_s },
                                                              { "ming", u"营业员"_s },
                                                              { "did", f.service.did },
                                                              { "jibie", u"一般用户"_s } });
        f.conn.ExecuteSql(Sql("delete from hy_quan where ming=? and userid=?",
                              { kOldImportRight, f.service.userid }));
        f.source.addCategory(1, u"金卡"_s);
        f.source.addMember(1, u"R1"_s, QString());
        const OldImportResult r = f.import({ ygid, u"0001"_s, u"一般用户"_s });
        QCOMPARE(r.refusal, kOldImportRefused);
        QCOMPARE(f.count("hy_hy"), 0);
    }
};

QTEST_GUILESS_MAIN(TestOldImport)
#include "tst_oldimport.moc"
