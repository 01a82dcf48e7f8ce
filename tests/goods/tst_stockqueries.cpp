// The stock queries on both back ends: stock per store or in total with 0 for goods without a
// row, only goods kept in stock and of this account, the category filter by key, the exact
// total; and the movements of one goods by store and period, listed also when their employee or
// category is gone.

#include "tests/support/plans.h"
#include "tests/support/shop.h"
#include "tests/support/timezone.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/cursor.h"
#include "foundation/db/recordset.h"
#include "foundation/db/transaction.h"
#include "foundation/db/statistics.h"
#include "goods/engine/goodslist.h"
#include "goods/engine/stockqueries.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

struct Fixture : test::Shop
{
    qint64 store1 = did;
    qint64 store2 = addStore(u"二店"_s);
    qint64 food = addGoodsCategory(u"食品"_s);
    qint64 drinks = addGoodsCategory(u"饮料"_s);
    qint64 clerk = addEmployee(u"Y02"_s, u"李四"_s);
    qint64 rice = 0; // 2 in store 1 and 3.5 in store 2
    qint64 oil = 0; // no stock row at all
    qint64 tea = 0; // 0 in store 2 only

    Fixture()
    {
        rice = addGoods(userid, u"大米"_s, food, 1);
        oil = addGoods(userid, u"花生油"_s, food, 1);
        tea = addGoods(userid, u"绿茶"_s, drinks, 1);
        // Neither lists nor counts in the totals, though both keep stock: a goods no longer kept
        // in stock, and one whose category is gone.
        setStock(addGoods(userid, u"理发"_s, food, 0), store1, "40");
        setStock(addGoods(userid, u"无类别"_s, food + drinks + 100, 1), store2, "600");
        setStock(rice, store1, "2");
        setStock(rice, store2, "3.5");
        setStock(tea, store2, "0");
        // Another shop's goods with stock never shows.
        const qint64 other = service.addAccount(u"别家"_s, u"13900000000"_s);
        const qint64 otherLei = addGoodsCategory(u"食品"_s, other);
        const qint64 otherRice = addGoods(other, u"大米"_s, otherLei, 1);
        conn.Insert(u"hy_kucun"_s, { { "userid", other }, { "spid", otherRice }, { "kucun", 7 } });
    }

    // Goods with a code and a unit, as the stock list shows them.
    qint64 addGoods(qint64 account, const QString &name, qint64 leiid, int jiru)
    {
        return conn.Insert(u"hy_shangpin"_s,
                           { { "userid", account },
                             { "ming", name },
                             { "bianma", name + u"码"_s },
                             { "danwei", u"袋"_s },
                             { "leiid", leiid },
                             { "jiru", jiru } });
    }

    // The store's row, and the total as the sum over the stores, as a posting leaves them.
    void setStock(qint64 spid, qint64 did, const char *amount)
    {
        conn.Insert(u"hy_ckkucun"_s,
                    { { "userid", userid },
                      { "spid", spid },
                      { "did", did },
                      { "ckkucun", QVariant::fromValue(dec(amount)) } });
        conn.ExecuteSql(
            db::Sql("delete from hy_kucun where spid=? and userid=?", { spid, userid }));
        conn.ExecuteSql(db::Sql("insert into hy_kucun (userid, spid, kucun) select ?, ?, "
                                "sum(ckkucun) from hy_ckkucun where spid=? and userid=?",
                                { userid, spid, spid, userid }));
    }

    void addMovement(const QString &bianhao, qint64 spid, qint64 did, qint64 ygid,
                     const QDateTime &when)
    {
        conn.Insert(u"hy_kucunmx"_s,
                    { { "userid", userid },
                      { "bianhao", bianhao },
                      { "lei", u"进货"_s },
                      { "did", did },
                      { "ygid", ygid },
                      { "spid", spid },
                      { "shu", QVariant::fromValue(dec("1.5")) },
                      { "jia", QVariant::fromValue(dec("2")) },
                      { "jine", QVariant::fromValue(dec("3")) },
                      { "shijian", when } });
    }

    // "name=stock" of each listed row, in the list's order.
    QStringList stockRows(qint64 did, const db::Sql &condition)
    {
        QStringList rows;
        for (db::Recordset rs = conn.GetRecordset(stockListSelect(userid, did) + condition
                                                  + db::Cursor::orderBy(stockListKey()));
             !rs.atEnd(); rs.next())
            rows << rs.text(u"ming") + u'=' + rs.decimal(u"kucun").toPlainText();
        return rows;
    }
};

} // namespace

class TestStockQueries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void stockPerStoreOrInTotal_data()
    {
        QTest::addColumn<int>("store"); // 0: all, 1 or 2, 3: a store without any stock row
        // Empty: all; food, drinks, none: the category by key; 饮料: by name; else part of the
        // goods' name.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("all stores")
            << 0 << QString() << QStringList { u"大米=5.5"_s, u"花生油=0"_s, u"绿茶=0"_s }
            << u"5.5"_s;
        QTest::newRow("store 1") << 1 << QString()
                                 << QStringList { u"大米=2"_s, u"花生油=0"_s, u"绿茶=0"_s }
                                 << u"2"_s;
        QTest::newRow("store 2") << 2 << QString()
                                 << QStringList { u"大米=3.5"_s, u"花生油=0"_s, u"绿茶=0"_s }
                                 << u"3.5"_s;
        QTest::newRow("store without rows")
            << 3 << QString() << QStringList { u"大米=0"_s, u"花生油=0"_s, u"绿茶=0"_s } << u"0"_s;
        QTest::newRow("category, all stores")
            << 0 << u"food"_s << QStringList { u"大米=5.5"_s, u"花生油=0"_s } << u"5.5"_s;
        QTest::newRow("category, store 2")
            << 2 << u"drinks"_s << QStringList { u"绿茶=0"_s } << u"0"_s;
        QTest::newRow("category searched by name, store 2")
            << 2 << u"饮料"_s << QStringList { u"绿茶=0"_s } << u"0"_s;
        QTest::newRow("name searched, all stores")
            << 0 << u"米"_s << QStringList { u"大米=5.5"_s } << u"5.5"_s;
        QTest::newRow("nothing matches") << 1 << u"none"_s << QStringList() << u"0"_s;
    }
    void stockPerStoreOrInTotal()
    {
        QFETCH(int, store);
        QFETCH(QString, category);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        Fixture f;
        const qint64 noRows
            = f.conn.Insert(u"hy_dian"_s, { { "userid", f.userid }, { "ming", u"三店"_s } });
        const qint64 did = QList<qint64> { 0, f.store1, f.store2, noRows }.at(store);
        db::Sql condition;
        if (category == u"food")
            condition = goodsCategoryCondition(f.food);
        else if (category == u"drinks")
            condition = goodsCategoryCondition(f.drinks);
        else if (category == u"none")
            condition = goodsCategoryCondition(f.food + f.drinks + 100);
        else if (category == u"饮料")
            condition = db::Sql(" and b.lei=?", { category });
        else if (!category.isEmpty())
            condition = db::Sql(" and a.ming like ?", { u'%' + category + u'%' });

        QCOMPARE(f.stockRows(did, condition), rows);
        QCOMPARE(stockTotal(f.conn, f.userid, did, condition).toPlainText(), total);
    }

    // The first page of the stock list, and of the goods list, reads the goods in key order, of
    // all of them or of one category, with the stock of all stores or one: it never sorts the
    // account's goods, which a shop keeps in one category by the hundred thousand.
    void firstPageInGoodsOrder_data()
    {
        QTest::addColumn<bool>("goodsList");
        QTest::addColumn<bool>("oneStore");
        QTest::addColumn<bool>("oneCategory");
        QTest::newRow("all stores") << false << false << false;
        QTest::newRow("one store") << false << true << false;
        QTest::newRow("one category") << false << false << true;
        QTest::newRow("goods list") << true << false << false;
        QTest::newRow("goods list, one category") << true << false << true;
    }

    void firstPageInGoodsOrder()
    {
        QFETCH(bool, goodsList);
        QFETCH(bool, oneStore);
        QFETCH(bool, oneCategory);
        // A shop whose goods are all of one category, as the goods of a small shop often are.
        test::Shop f;
        const qint64 category = f.addGoodsCategory(u"商品"_s);
        {
            db::Transaction t(f.conn);
            db::BulkInsert goods(f.conn, u"hy_shangpin"_s, { "userid", "ming", "leiid", "jiru" });
            for (int i = 0; i < 2000; ++i)
                goods.add({ f.userid, u"商品%1"_s.arg(i), category, 1 });
            goods.flush();
            f.conn.ExecuteSql(db::Sql("insert into hy_kucun (userid,spid,kucun) select userid,spid,"
                                      "1000000 from hy_shangpin where userid=?",
                                      { f.userid }));
            f.conn.analyze({ u"hy_shangpin"_s, u"hy_splei"_s, u"hy_kucun"_s, u"hy_ckkucun"_s });
            t.commit();
        }
        db::waitForAnalysesBeside();
        const db::Sql page
            = (goodsList ? goodsListSelect(f.userid) : stockListSelect(f.userid, oneStore ? f.did : 0))
            + (oneCategory ? goodsCategoryCondition(category) : db::Sql())
            + db::Cursor::orderBy(goodsList ? goodsListKey() : stockListKey()) + db::Sql(" limit 501");
        const QString plan
            = test::planOf(f.conn, page, test::Planned::WithoutScansOrSorts).join(u'\n');
        QVERIFY2(!plan.contains(f.service.backend() == db::Backend::Postgres ? u"Sort"_s
                                                                              : u"TEMP B-TREE"_s),
                 qPrintable(plan));
    }

    // Tenths that a binary fraction cannot hold add up exactly.
    void totalIsExact()
    {
        Fixture f;
        f.setStock(f.oil, f.store1, "0.1");
        f.setStock(f.tea, f.store1, "0.2");
        QCOMPARE(stockTotal(f.conn, f.userid, f.store1, {}), dec("2.3"));
        QCOMPARE(stockTotal(f.conn, f.userid, 0, {}), dec("5.8"));
    }

    // The planner settings the service back end sums with end with the sum: every later
    // statement of the connection plans as the server is set.
    void totalLeavesTheConnectionsSettings()
    {
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end sums without settings");
        Fixture f;
        const auto settings = [&] {
            const db::Recordset rs = f.conn.GetRecordset(
                db::Sql("select current_setting('enable_hashjoin') as hash,"
                        " current_setting('max_parallel_workers_per_gather') as workers"));
            return rs.text(u"hash") + u'/' + rs.text(u"workers");
        };
        const QString before = settings();
        QCOMPARE(stockTotal(f.conn, f.userid, 0, {}), dec("5.5"));
        QCOMPARE(stockTotal(f.conn, f.userid, f.store2, {}), dec("3.5"));
        QCOMPARE(settings(), before);
    }

    void movementsByStoreAndPeriod_data()
    {
        QTest::addColumn<int>("store"); // 0: all
        QTest::addColumn<QString>("period"); // empty: all times; "days" or "month"
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("all stores, all times")
            << 0 << QString() << QStringList { u"JH1"_s, u"JH2"_s, u"JH3"_s, u"JH4"_s, u"JH5"_s };
        QTest::newRow("store 2") << 2 << QString() << QStringList { u"JH2"_s, u"JH4"_s };
        // 1 to 10 March: the last second of the 10th is in, midnight after it is not.
        QTest::newRow("days") << 0 << u"days"_s << QStringList { u"JH2"_s, u"JH3"_s, u"JH4"_s };
        QTest::newRow("days, store 1") << 1 << u"days"_s << QStringList { u"JH3"_s };
        QTest::newRow("month") << 0 << u"month"_s
                               << QStringList { u"JH2"_s, u"JH3"_s, u"JH4"_s, u"JH5"_s };
    }
    void movementsByStoreAndPeriod()
    {
        QFETCH(int, store);
        QFETCH(QString, period);
        QFETCH(QStringList, numbers);
        Fixture f;
        const QDate march(2026, 3, 1);
        f.addMovement(u"JH1"_s, f.rice, f.store1, f.clerk,
                      QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
        f.addMovement(u"JH2"_s, f.rice, f.store2, f.clerk, QDateTime(march, QTime(0, 0)));
        f.addMovement(u"JH3"_s, f.rice, f.store1, f.clerk,
                      QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)));
        f.addMovement(u"JH4"_s, f.rice, f.store2, f.clerk,
                      QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
        f.addMovement(u"JH5"_s, f.rice, f.store1, f.clerk,
                      QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
        f.addMovement(u"JH6"_s, f.oil, f.store1, f.clerk, QDateTime(march, QTime(9, 0)));
        const qint64 did = QList<qint64> { 0, f.store1, f.store2 }.at(store);
        Period p;
        if (period == u"days")
            p = Period::days(march, QDate(2026, 3, 10));
        else if (period == u"month")
            p = Period::month(2026, 3);

        QStringList listed;
        for (db::Recordset rs = f.conn.GetRecordset(movementsSelect(f.userid, f.rice, did, p)
                                                    + db::Cursor::orderBy(movementsKey()));
             !rs.atEnd(); rs.next())
            listed << rs.text(u"bianhao");
        QCOMPARE(listed, numbers);
    }

    // A zone's summer time may skip a day's midnight (São Paulo's 2018-11-04 began at 01:00,
    // Asunción's 2017-10-01 too): a period from that day, to the day before it, or of the month
    // it begins, holds the movements of its days, whichever zone wrote their times.
    void aDayWhoseMidnightWasSkipped_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day"); // the day whose midnight was skipped
        QTest::addColumn<int>("from"); // days after `day`
        QTest::addColumn<int>("to"); // days after `day`; below `from`: the month of `day`
        QTest::addColumn<QStringList>("numbers");
        const QDate saoPaulo(2018, 11, 4);
        QTest::newRow("the day") << "America/Sao_Paulo"_ba << saoPaulo << 0 << 0
                                 << QStringList { u"JH2"_s, u"JH3"_s, u"JH4"_s };
        QTest::newRow("up to the day before")
            << "America/Sao_Paulo"_ba << saoPaulo << -3 << -1 << QStringList { u"JH1"_s };
        QTest::newRow("a month whose first day it is")
            << "America/Asuncion"_ba << QDate(2017, 10, 1) << 0 << -1
            << QStringList { u"JH2"_s, u"JH3"_s, u"JH4"_s, u"JH5"_s };
    }
    void aDayWhoseMidnightWasSkipped()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, numbers);
        const test::TimeZoneScope scope(zone);
        Fixture f;
        f.addMovement(u"JH1"_s, f.rice, f.store1, f.clerk,
                      QDateTime(day.addDays(-1), QTime(23, 59, 59)));
        {
            const test::TimeZoneScope elsewhere("Asia/Shanghai");
            f.addMovement(u"JH2"_s, f.rice, f.store1, f.clerk, QDateTime(day, QTime(0, 30)));
        }
        f.addMovement(u"JH3"_s, f.rice, f.store1, f.clerk, QDateTime(day, QTime(1, 0)));
        f.addMovement(u"JH4"_s, f.rice, f.store1, f.clerk, QDateTime(day, QTime(23, 59, 59)));
        f.addMovement(u"JH5"_s, f.rice, f.store1, f.clerk, QDateTime(day.addDays(1), QTime(0, 0)));
        const Period p = to < from ? Period::month(day.year(), day.month())
                                   : Period::days(day.addDays(from), day.addDays(to));
        QStringList listed;
        for (db::Recordset rs = f.conn.GetRecordset(movementsSelect(f.userid, f.rice, 0, p)
                                                    + db::Cursor::orderBy(movementsKey()));
             !rs.atEnd(); rs.next())
            listed << rs.text(u"bianhao");
        QCOMPARE(listed, numbers);
    }

    // The employee and the goods' category deleted: the movement stays, with those names empty;
    // its texts and time come back as stored.
    void movementKeptWhenNamesAreGone()
    {
        Fixture f;
        const QDateTime when(QDate(2026, 3, 2), QTime(8, 30, 15));
        f.addMovement(u"JH1"_s, f.rice, f.store1, f.clerk, when);
        f.addMovement(u"JH2"_s, f.rice, f.store1, f.service.adminYgid, when);
        f.conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { f.clerk }));
        f.conn.ExecuteSql(db::Sql("delete from hy_splei where leiid=?", { f.food }));

        db::Recordset rs = f.conn.GetRecordset(movementsSelect(f.userid, f.rice, 0, {})
                                               + db::Cursor::orderBy(movementsKey()));
        QCOMPARE(rs.text(u"bianhao"), u"JH1"_s);
        QCOMPARE(rs.text(u"yuangong"), QString());
        QCOMPARE(rs.text(u"splei"), QString());
        QCOMPARE(rs.text(u"ming"), u"大米"_s);
        QCOMPARE(rs.decimal(u"shu"), dec("1.5"));
        QCOMPARE(rs.dateTime(u"shijian"), when);
        rs.next();
        QCOMPARE(rs.text(u"bianhao"), u"JH2"_s);
        QVERIFY(!rs.text(u"yuangong").isEmpty());

        QVERIFY(documentHasMovements(f.conn, f.userid, u"JH1"_s));
        QVERIFY(!documentHasMovements(f.conn, f.userid, u"JH9"_s));
        QCOMPARE(goodsName(f.conn, f.userid, f.rice), u"大米"_s);
        QCOMPARE(goodsName(f.conn, f.userid, f.rice + 1000), QString());
    }
};

QTEST_GUILESS_MAIN(TestStockQueries)
#include "tst_stockqueries.moc"
