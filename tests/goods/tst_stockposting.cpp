// Purchase and return orders on both back ends: the stock they move per store and in total, the
// checks that refuse an order before anything is written, the void driven by the stored movements,
// a posting that fails on its last line, and two workstations posting one goods at once.

#include "tests/members/workerprocess.h"
#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "goods/engine/kinds.h"
#include "goods/engine/stockposting.h"

#include <QSqlQuery>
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
    qint64 clerk = addEmployee(u"Y02"_s, u"李四"_s, store2); // besides the administrator
    qint64 rice = addGoods(u"大米"_s);
    qint64 oil = addGoods(u"花生油"_s);
    qint64 haircut = addGoods(u"理发"_s, 0, false); // a service: not kept in stock
    const QString remark = u"供货商's 100% \"到货\"; --"_s;

    static OrderLine line(int row, qint64 spid, const char *shu, const char *jia = "2",
                          const char *jine = "2")
    {
        return { QString::number(row),           spid,
                 u"货"_s + QString::number(row), QString::fromLatin1(shu),
                 QString::fromLatin1(jia),       QString::fromLatin1(jine) };
    }

    OrderResult post(OrderKind kind, qint64 did, const QList<OrderLine> &lines, qint64 ygid = 0)
    {
        documents::DocumentNumber doc(documentKind(kind), QString());
        doc.open(conn, userid);
        OrderRequest r;
        r.kind = kind;
        r.did = did;
        r.ygid = ygid ? ygid : service.adminYgid;
        r.beizhu = remark;
        r.lines = lines;
        OrderResult result = postOrder(conn, userid, doc, r);
        if (!result.refusal)
            doc.open(conn, userid);
        return result;
    }

    // The stock row's value, or nothing without a row.
    std::optional<Decimal> total(qint64 spid)
    {
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select kucun from hy_kucun where spid=? and userid=?", { spid, userid }));
        return rs.isEmpty() ? std::nullopt : std::optional(rs.decimal(u"kucun"));
    }
    std::optional<Decimal> inStore(qint64 spid, qint64 did)
    {
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select ckkucun from hy_ckkucun where spid=? and did=? and userid=?",
                    { spid, did, userid }));
        return rs.isEmpty() ? std::nullopt : std::optional(rs.decimal(u"ckkucun"));
    }
    // Goods whose total differs from the sum over its stores, or that has one without the other.
    qint64 drift()
    {
        return conn
            .GetRecordset(db::Sql("select count(*) as n from hy_shangpin s where s.userid=? and"
                                  " coalesce((select sum(kucun) from hy_kucun k where "
                                  "k.spid=s.spid and k.userid=s.userid), -1)"
                                  " <> coalesce((select sum(ckkucun) from hy_ckkucun c where "
                                  "c.spid=s.spid and c.userid=s.userid), -1)",
                                  { userid }))
            .integer(u"n");
    }
    int counter(OrderKind kind) { return documents::readCounter(conn, userid, documentKind(kind)); }
};

} // namespace

class TestStockPosting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Purchases into two stores, then a return that takes a store below zero and one from a store
    // that never held the goods: after each order the total is the sum over the stores, and each
    // order stands under a number of its kind. A quantity left as "3." is 3.
    void purchaseAndReturnAcrossStores()
    {
        Fixture f;
        const OrderResult first
            = f.post(OrderKind::Jinhuo, f.store1,
                     { Fixture::line(1, f.rice, "10", "2.5", "25"),
                       Fixture::line(2, 0, ""), // a line without goods
                       Fixture::line(3, f.oil, "3."), Fixture::line(4, f.rice, "0.5") });
        QVERIFY(!first.refusal);
        QCOMPARE(first.lines, 3);
        QVERIFY(first.bianhao.startsWith(u"JH"_s));
        QCOMPARE(f.total(f.rice), dec("10.5"));
        QCOMPARE(f.inStore(f.rice, f.store1), dec("10.5"));
        QCOMPARE(f.drift(), 0);

        const OrderResult second
            = f.post(OrderKind::Jinhuo, f.store2, { Fixture::line(1, f.rice, "4") });
        QVERIFY(!second.refusal);
        QVERIFY(second.bianhao != first.bianhao);
        QCOMPARE(f.total(f.rice), dec("14.5"));
        QCOMPARE(f.inStore(f.rice, f.store2), dec("4"));
        QCOMPARE(f.drift(), 0);

        const OrderResult back
            = f.post(OrderKind::Tuihuo, f.store2,
                     { Fixture::line(1, f.rice, "6"), Fixture::line(2, f.oil, "2") });
        QVERIFY(!back.refusal);
        QVERIFY(back.bianhao.startsWith(u"TH"_s));
        QCOMPARE(f.inStore(f.rice, f.store2), dec("-2"));
        QCOMPARE(f.total(f.rice), dec("8.5"));
        QCOMPARE(f.inStore(f.oil, f.store2), dec("-2"));
        QCOMPARE(f.total(f.oil), dec("1"));
        QCOMPARE(f.inStore(f.oil, f.store1), dec("3"));
        QCOMPARE(f.drift(), 0);

        // The rows keep the quantities as typed; the kind tells the direction.
        QCOMPARE(f.count("hy_jintui"), 6);
        QCOMPARE(f.count("hy_kucunmx"), 6);
        const db::Recordset moved = f.conn.GetRecordset(
            db::Sql("select shu, lei, did, beizhu from hy_kucunmx where bianhao=? and spid=?",
                    { back.bianhao, f.rice }));
        QCOMPARE(moved.decimal(u"shu"), dec("6"));
        QCOMPARE(moved.text(u"lei"), u"退货"_s);
        QCOMPARE(moved.integer(u"did"), f.store2);
        QCOMPARE(moved.text(u"beizhu"), f.remark);
    }

    // Every refusal leaves nothing behind: no line, no movement, no stock, no number used.
    void refusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("goods"); // per line: r rice, o oil, h haircut, x gone, - none
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("unknown"); // 0 none, 1 the store, 2 the employee: of no account
        QTest::addColumn<QString>("expected");

        const int in = int(OrderKind::Jinhuo);
        const int out = int(OrderKind::Tuihuo);
        const QStringList ok { u"1"_s, u"1"_s };
        auto qty = [](const char *second) {
            return QStringList { u"1"_s, QString::fromUtf8(second) };
        };
        QTest::newRow("goods gone")
            << in << u"rx"_s << ok << u"2"_s << u"2"_s << 0 << u"错误:第2行,货2不存在或已被删除!"_s;
        QTest::newRow("not kept, purchase") << in << u"rh"_s << ok << u"2"_s << u"2"_s << 0
                                            << u"错误:第2行,货2未计入库存,请在商品信息中修改!"_s;
        QTest::newRow("not kept, return")
            << out << u"rh"_s << ok << u"2"_s << u"2"_s << 0
            << u"错误:第2行,货2未计入库存,请在商品信息中修改后操作!"_s;
        QTest::newRow("zero") << in << u"ro"_s << qty("0") << u"2"_s << u"2"_s << 0
                              << u"错误:第2行,货2数量不能为0!"_s;
        QTest::newRow("zero with decimals") << out << u"ro"_s << qty("-0.00") << u"2"_s << u"2"_s
                                            << 0 << u"错误:第2行,货2数量不能为0!"_s;
        for (const char *bad : { "-", "1e3", "", "1,5", "--1" }) {
            QTest::addRow("quantity '%s'", bad) << in << u"ro"_s << qty(bad) << u"2"_s << u"2"_s
                                                << 0 << u"错误:第2行,货2数量不是有效的数字!"_s;
        }
        for (const char *bad : { "-", "1e3" }) {
            QTest::addRow("price '%s'", bad)
                << in << u"ro"_s << ok << QString::fromLatin1(bad) << u"2"_s << 0
                << u"错误:第1行,货1单价不是有效的数字!"_s;
        }
        QTest::newRow("amount") << in << u"ro"_s << ok << u"2"_s << u"1e3"_s << 0
                                << u"错误:第1行,货1金额不是有效的数字!"_s;
        // A line moves stock in its order's direction only, at a price that is none below 0.
        QTest::newRow("negative purchase") << in << u"ro"_s << qty("-2") << u"2"_s << u"2"_s << 0
                                           << u"错误:第2行,货2数量不能为负数!"_s;
        QTest::newRow("negative return") << out << u"ro"_s << qty("-2") << u"2"_s << u"2"_s << 0
                                         << u"错误:第2行,货2数量不能为负数!"_s;
        QTest::newRow("negative price")
            << in << u"ro"_s << ok << u"-1"_s << u"0"_s << 0 << u"错误:第1行,货1单价不能为负数!"_s;
        QTest::newRow("negative amount") << out << u"ro"_s << ok << u"0"_s << u"-0.01"_s << 0
                                         << u"错误:第1行,货1金额不能为负数!"_s;
        // Money keeps two decimals, a quantity five, and no figure reaches the columns' edge.
        QTest::newRow("third decimal of a price") << in << u"ro"_s << ok << u"2.345"_s << u"2"_s
                                                  << 0 << u"错误:第1行,货1单价小数不能超过2位!"_s;
        QTest::newRow("sixth decimal of a quantity")
            << in << u"ro"_s << qty("0.000001") << u"2"_s << u"2"_s << 0
            << u"错误:第2行,货2数量小数不能超过5位!"_s;
        QTest::newRow("quantity at the column's edge")
            << in << u"ro"_s << qty("9223372036854") << u"2"_s << u"2"_s << 0
            << u"错误:第2行,货2数量数值超出范围!"_s;
        QTest::newRow("amount computed beyond the limit")
            << in << u"ro"_s << ok << u"100000"_s << u"1000000000"_s << 0
            << u"错误:第1行,货1金额数值超出范围!"_s;
        QTest::newRow("empty order")
            << in << u"--"_s << ok << u"2"_s << u"2"_s << 0 << kNoGoodsLines;
        QTest::newRow("no store") << in << u"ro"_s << ok << u"2"_s << u"2"_s << 1 << kNoStore;
        QTest::newRow("no employee") << in << u"ro"_s << ok << u"2"_s << u"2"_s << 2 << kNoEmployee;
    }
    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, goods);
        QFETCH(QStringList, quantities);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(int, unknown);
        QFETCH(QString, expected);
        Fixture f;
        const QHash<QChar, qint64> ids {
            { u'r', f.rice }, { u'o', f.oil }, { u'h', f.haircut }, { u'x', 999999 }, { u'-', 0 }
        };
        QList<OrderLine> lines;
        for (int i = 0; i < goods.size(); ++i) {
            const QString row = QString::number(i + 1);
            lines.append(
                { row, ids.value(goods.at(i)), u"货"_s + row, quantities.at(i), price, amount });
        }
        const OrderKind k = OrderKind(kind);
        const int counter = f.counter(k);
        documents::DocumentNumber doc(documentKind(k), QString());
        doc.open(f.conn, f.userid);
        OrderRequest r;
        r.kind = k;
        r.did = unknown == 1 ? 999999 : f.store1;
        r.ygid = unknown == 2 ? 999999 : f.service.adminYgid;
        r.lines = lines;
        const OrderResult result = postOrder(f.conn, f.userid, doc, r);
        QCOMPARE(result.refusal, std::optional(expected));
        QCOMPARE(f.count("hy_jintui"), 0);
        QCOMPARE(f.count("hy_kucunmx"), 0);
        QCOMPARE(f.count("hy_kucun"), 0);
        QCOMPARE(f.count("hy_ckkucun"), 0);
        QCOMPARE(f.counter(k), counter);
    }

    // The stock posting itself refuses what no order may post, whoever calls it, before it
    // writes anything; the caller's transaction is left to roll back.
    void postingRefusesBadMovements_data()
    {
        QTest::addColumn<QString>("shu");
        QTest::addColumn<QString>("jia");
        QTest::addColumn<QString>("jine");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative quantity") << u"-2"_s << u"2"_s << u"2"_s << u"数量不能为负数!"_s;
        QTest::newRow("no quantity") << u"0"_s << u"2"_s << u"2"_s << u"数量不能为0!"_s;
        QTest::newRow("negative price") << u"1"_s << u"-1"_s << u"0"_s << u"单价不能为负数!"_s;
        QTest::newRow("third decimal of an amount")
            << u"1"_s << u"2"_s << u"2.005"_s << u"金额小数不能超过2位!"_s;
        QTest::newRow("quantity beyond the limit")
            << u"1000000000"_s << u"0"_s << u"0"_s << u"数量数值超出范围!"_s;
    }
    void postingRefusesBadMovements()
    {
        QFETCH(QString, shu);
        QFETCH(QString, jia);
        QFETCH(QString, jine);
        QFETCH(QString, expected);
        Fixture f;
        db::Transaction transaction(f.conn);
        const auto value = [](const QString &text) { return Decimal::parse(text).value(); };
        const QList<StockMovement> movements {
            { f.oil, value(u"1"_s), value(u"2"_s), value(u"2"_s) },
            { f.rice, value(shu), value(jia), value(jine) },
        };
        QCOMPARE(postMovements(f.conn, f.userid, kinds::Purchase, StockWay::In, u"JH20240101001"_s, f.store1,
                               f.service.adminYgid, QString(), movements),
                 std::optional(expected));
        QCOMPARE(f.count("hy_kucunmx"), 0);
        QCOMPARE(f.count("hy_kucun"), 0);
        QCOMPARE(f.count("hy_ckkucun"), 0);
    }

    // Stock moves the document's way, in the store and in total: a purchase up, a return and the
    // checkout's sale down.
    void movementsMoveStockByKind_data()
    {
        QTest::addColumn<QString>("lei");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("stock");
        QTest::newRow("purchase") << kinds::Purchase.lei << int(StockWay::In) << u"3"_s;
        QTest::newRow("return") << kinds::Return.lei << int(stockWay(OrderKind::Tuihuo)) << u"-3"_s;
        QTest::newRow("sale") << u"消费"_s << int(StockWay::Out) << u"-3"_s;
    }
    void movementsMoveStockByKind()
    {
        QFETCH(QString, lei);
        QFETCH(int, way);
        QFETCH(QString, stock);
        Fixture f;
        db::Transaction transaction(f.conn);
        const documents::DocumentKind kind { lei, u"X"_s };
        QCOMPARE(postMovements(f.conn, f.userid, kind, StockWay(way), u"X20240101001"_s, f.store1,
                               f.service.adminYgid, QString(),
                               { { f.rice, dec("3"), dec("2"), dec("6") } }),
                 std::nullopt);
        transaction.commit();
        const Decimal expected = Decimal::parse(stock).value();
        QCOMPARE(f.total(f.rice), expected);
        QCOMPARE(f.inStore(f.rice, f.store1), expected);
    }

    // The void takes back every stored line from the store it moved, also when the order's
    // employee is gone meanwhile, and deletes the order; a second void finds nothing to take back.
    void voidRestoresEveryLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("purchase") << int(OrderKind::Jinhuo);
        QTest::newRow("return") << int(OrderKind::Tuihuo);
    }
    void voidRestoresEveryLine()
    {
        QFETCH(int, kind);
        const OrderKind k = OrderKind(kind);
        Fixture f;
        QVERIFY(!f.post(OrderKind::Jinhuo, f.store1,
                        { Fixture::line(1, f.rice, "20"), Fixture::line(2, f.oil, "7") })
                     .refusal);
        const OrderResult order
            = f.post(k, f.store2,
                     { Fixture::line(1, f.rice, "5", "3", "15"), Fixture::line(2, f.oil, "2"),
                       Fixture::line(3, f.rice, "1.5") },
                     f.clerk);
        QVERIFY(!order.refusal);
        QCOMPARE(f.total(f.rice), dec(k == OrderKind::Jinhuo ? "26.5" : "13.5"));
        QCOMPARE(f.count("hy_ckkucun"), 4);

        QCOMPARE(f.conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { f.clerk })),
                 1);
        const std::optional<StoredOrder> shown = loadOrder(f.conn, f.userid, k, order.bianhao);
        QVERIFY(shown);
        QCOMPARE(shown->lines.size(), 3);
        QCOMPARE(shown->did, f.store2);
        QCOMPARE(shown->dian, u"二店"_s);
        QCOMPARE(shown->yuangong, QString());
        QCOMPARE(shown->lines.at(0).ming, u"大米"_s);
        QCOMPARE(shown->lines.at(0).jine, dec("15"));
        QCOMPARE(shown->lines.at(2).shu, dec("1.5"));
        // The other kind never shows this order.
        QVERIFY(!loadOrder(f.conn, f.userid,
                           k == OrderKind::Jinhuo ? OrderKind::Tuihuo : OrderKind::Jinhuo,
                           order.bianhao));

        QCOMPARE(voidOrder(f.conn, f.userid, k, order.bianhao), std::nullopt);
        QCOMPARE(f.total(f.rice), dec("20"));
        QCOMPARE(f.total(f.oil), dec("7"));
        QCOMPARE(f.inStore(f.rice, f.store2), dec("0"));
        QCOMPARE(f.inStore(f.oil, f.store2), dec("0"));
        QCOMPARE(f.inStore(f.rice, f.store1), dec("20"));
        QCOMPARE(f.drift(), 0);
        QCOMPARE(f.count("hy_jintui"), 2);
        QCOMPARE(f.count("hy_kucunmx"), 2);

        QCOMPARE(voidOrder(f.conn, f.userid, k, order.bianhao), std::optional(kNoOrderLines));
        QVERIFY(!loadOrder(f.conn, f.userid, k, order.bianhao));
        QCOMPARE(f.total(f.rice), dec("20"));
    }

    // A statement refused on the last line leaves no trace of the order: no line, no movement,
    // no stock change, no number used; the same order then posts under the same number.
    void failureOnLastLine()
    {
        Fixture f;
        QVERIFY(!f.post(OrderKind::Jinhuo, f.store1, { Fixture::line(1, f.rice, "10") }).refusal);
        const qint64 lastGoods = f.addGoods(u"酱油"_s, 1);
        QSqlQuery q(f.conn.handle());
        const QString when = u" when (new.spid = %1) "_s.arg(lastGoods);
        if (f.conn.backend() == db::Backend::Postgres) {
            QVERIFY(q.exec(u"create function refuse_movement() returns trigger language plpgsql as "
                           "$$ begin raise exception 'refused'; end $$"_s));
            QVERIFY(q.exec(u"create trigger refuse before insert on hy_kucunmx for each row"_s
                           + when + u"execute function refuse_movement()"_s));
        } else {
            QVERIFY(q.exec(u"create trigger refuse before insert on hy_kucunmx"_s + when
                           + u"begin select raise(abort, 'refused'); end"_s));
        }
        documents::DocumentNumber doc(documentKind(OrderKind::Jinhuo), QString());
        doc.open(f.conn, f.userid);
        const QString number = doc.text();
        const int counter = f.counter(OrderKind::Jinhuo);
        OrderRequest r;
        r.did = f.store2;
        r.ygid = f.service.adminYgid;
        r.lines = { Fixture::line(1, f.rice, "4"), Fixture::line(2, f.oil, "3"),
                    Fixture::line(3, lastGoods, "1") };

        QVERIFY_THROWS_EXCEPTION(db::DbError, postOrder(f.conn, f.userid, doc, r));
        QCOMPARE(f.count("hy_jintui"), 1);
        QCOMPARE(f.count("hy_kucunmx"), 1);
        QCOMPARE(f.total(f.rice), dec("10"));
        QCOMPARE(f.inStore(f.rice, f.store2), std::nullopt);
        QCOMPARE(f.total(f.oil), std::nullopt);
        QCOMPARE(f.counter(OrderKind::Jinhuo), counter);
        QCOMPARE(doc.text(), number);
        QVERIFY(!documents::numberUsed(f.conn, f.userid, documentKind(OrderKind::Jinhuo), number));

        QVERIFY(q.exec(
            u"drop trigger refuse"_s
            + (f.conn.backend() == db::Backend::Postgres ? u" on hy_kucunmx"_s : QString())));
        const OrderResult again = postOrder(f.conn, f.userid, doc, r);
        QCOMPARE(again.bianhao, number);
        QCOMPARE(again.lines, 3);
        QCOMPARE(f.total(f.rice), dec("14"));
        QCOMPARE(f.drift(), 0);
    }

    // Two workstations posting orders of the same goods into one store at once, starting without
    // stock rows: every quantity lands and each order has a number of its own, whether they draw
    // numbers from one counter or hold the goods in other orders, and also when each order is
    // voided at once, taking its movements away, while the other workstation still shows the
    // number it had.
    void twoWorkstations_data()
    {
        QTest::addColumn<QString>("secondKind");
        QTest::addColumn<bool>("otherOrder");
        QTest::addColumn<bool>("voids");
        QTest::addColumn<QString>("rice");
        QTest::addColumn<QString>("oil");
        QTest::addColumn<int>("movements");
        QTest::newRow("two purchases") << u"JH"_s << false << false << u"200"_s << u"100"_s << 400;
        QTest::newRow("purchase and return, goods in other orders")
            << u"TH"_s << true << false << u"50"_s << u"-50"_s << 400;
        QTest::newRow("two purchases, each voided")
            << u"JH"_s << false << true << u"0"_s << u"0"_s << 0;
    }
    void twoWorkstations()
    {
        QFETCH(QString, secondKind);
        QFETCH(bool, otherOrder);
        QFETCH(bool, voids);
        QFETCH(QString, rice);
        QFETCH(QString, oil);
        QFETCH(int, movements);
        Fixture f;
        const QStringList common { f.service.databaseSetting(), QString::number(f.userid),
                                   QString::number(f.service.adminYgid),
                                   QString::number(f.store2) };
        const QStringList last
            = voids ? QStringList { u"100"_s, u"void"_s } : QStringList { u"100"_s };
        const QString r = QString::number(f.rice), o = QString::number(f.oil);
        std::unique_ptr<QProcess> one = test::startWorker(
            f.service, u"order"_s, common + QStringList { u"JH"_s, r, o } + last);
        std::unique_ptr<QProcess> two = test::startWorker(
            f.service, u"order"_s,
            common + QStringList { secondKind, otherOrder ? o : r, otherOrder ? r : o } + last);
        QSet<QString> numbers;
        for (QProcess *p : { one.get(), two.get() }) {
            QVERIFY(p->waitForFinished(300000));
            const QByteArray output = p->readAll();
            QVERIFY2(p->exitCode() == 0, output.right(300).constData());
            const QStringList posted = test::postedNumbers(output);
            QCOMPARE(posted.size(), 100);
            numbers.unite(QSet<QString>(posted.begin(), posted.end()));
        }
        QCOMPARE(numbers.size(), 200);
        QCOMPARE(f.total(f.rice), dec(rice.toLatin1().constData()));
        QCOMPARE(f.inStore(f.rice, f.store2), dec(rice.toLatin1().constData()));
        QCOMPARE(f.total(f.oil), dec(oil.toLatin1().constData()));
        QCOMPARE(f.drift(), 0);
        QCOMPARE(f.count("hy_kucunmx"), movements);
    }
};

QTEST_GUILESS_MAIN(TestStockPosting)
#include "tst_stockposting.moc"
