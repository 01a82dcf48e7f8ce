// What the order dialogs show before a posting: the rules of leaving a quantity, price or amount
// cell, and the goods and employees they offer, on both back ends.

#include "tests/support/plans.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/transaction.h"
#include "foundation/db/statistics.h"
#include "goods/engine/orderlines.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

// Registering OrderCell as a metatype lets QTest carry it in a data column. addColumn and QFETCH
// below need that for the "left" column.
Q_DECLARE_METATYPE(tavelro::goods::OrderCell)

class TestOrderLines : public QObject
{
    Q_OBJECT
private slots:
    // Every test function runs once for each back-end row added here. init runs before each row
    // and may skip it.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Quantity, price and amount in; the cell left; the three texts out.
    void leaveCell_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<OrderCell>("left");
        QTest::addColumn<QStringList>("expected");
        const auto row
            = [](const char *name, QStringList cells, OrderCell left, QStringList expected) {
                  QTest::addRow("%s", name) << cells << left << expected;
              };
        row("quantity × price, rounded", { u"3"_s, u"2.4"_s, u"0"_s }, OrderCell::Shu,
            { u"3"_s, u"2.4"_s, u"7"_s });
        row("a half goes up", { u"3"_s, u"0.5"_s, u"0"_s }, OrderCell::Jia,
            { u"3"_s, u"0.5"_s, u"2"_s });
        // -3 × 0.5 = -1.5 becomes -2, so a half rounds away from zero on both signs.
        row("a negative half goes down", { u"-3"_s, u"0.5"_s, u"0"_s }, OrderCell::Shu,
            { u"-3"_s, u"0.5"_s, u"-2"_s });
        // 0.49993 × 1.00014 = 0.4999999902: rounding to millionths first would make it 1.
        row("rounded once from the exact product", { u"1.00014"_s, u"0.49993"_s, u"0"_s },
            OrderCell::Jia, { u"1.00014"_s, u"0.49993"_s, u"0"_s });
        row("amount ÷ quantity", { u"3"_s, u"2"_s, u"10"_s }, OrderCell::Jine,
            { u"3"_s, u"3"_s, u"10"_s });
        // 10 ÷ 20.00001 = 0.49999975…: rounding to millionths first would make it 1.
        row("rounded once from the exact quotient", { u"20.00001"_s, u"0"_s, u"10"_s },
            OrderCell::Jine, { u"20.00001"_s, u"0"_s, u"10"_s });
        // With quantity 0 the price is set to 0 instead of dividing 10 by zero. The amount is left
        // alone.
        row("amount without quantity", { u"0"_s, u"2"_s, u"10"_s }, OrderCell::Jine,
            { u"0"_s, u"0"_s, u"10"_s });
        // An empty quantity is read and written back as 1, so the amount becomes 1 × 4 = 4.
        row("emptied quantity", { u""_s, u"4"_s, u"8"_s }, OrderCell::Shu,
            { u"1"_s, u"4"_s, u"4"_s });
        row("emptied price", { u"2"_s, u""_s, u"8"_s }, OrderCell::Jia, { u"2"_s, u"0"_s, u"0"_s });
        row("emptied amount", { u"2"_s, u"4"_s, u""_s }, OrderCell::Jine,
            { u"2"_s, u"0"_s, u"0"_s });
        // "1e3" is not taken as a number. It counts as 0, so the amount is 0 × 4 = 0, and the text
        // itself stays in the cell.
        row("no number counts 0 and stays", { u"1e3"_s, u"4"_s, u"4"_s }, OrderCell::Shu,
            { u"1e3"_s, u"4"_s, u"0"_s });
        // 2.50 × 1.20 = 3.00 rounds to 3. Only the computed cell is rewritten; the typed texts
        // keep their trailing zeros.
        row("typed texts stay as typed", { u"2.50"_s, u"1.20"_s, u"0"_s }, OrderCell::Shu,
            { u"2.50"_s, u"1.20"_s, u"3"_s });
    }
    void leaveCell()
    {
        QFETCH(QStringList, cells);
        QFETCH(OrderCell, left);
        QFETCH(QStringList, expected);
        // leaveCell works in place on the three texts, and the comparison reads them back from the
        // same struct.
        LineCells line { cells.at(0), cells.at(1), cells.at(2) };
        goods::leaveCell(line, left);
        QCOMPARE((QStringList { line.shu, line.jia, line.jine }), expected);
    }

    // The list, the search and a new line offer the account's goods kept in stock; a goods not
    // kept in stock still fills a line (the posting refuses it), and another shop's never shows.
    void goodsAndEmployeesOfTheAccount()
    {
        test::TestService service(test::currentBackend());
        db::CAdoConn conn;
        const qint64 userid = service.userid;
        const qint64 other = service.addAccount(u"other"_s, u"13900000000"_s);
        // jiru 1 marks a goods as kept in stock. Only those show in the list and the search, as
        // the rice and oil rows do and the haircut row does not.
        const auto add = [&](qint64 account, const QString &ming, const QString &bianma, int jiru) {
            return conn.Insert(u"hy_shangpin"_s,
                               { { "userid", account },
                                 { "ming", ming },
                                 { "bianma", bianma },
                                 { "danwei", u"袋"_s },
                                 { "jia", QVariant::fromValue(test::dec("12.50")) },
                                 { "jiru", jiru } });
        };
        const qint64 rice = add(userid, u"大米"_s, u"6901"_s, 1);
        // Oil shares code 6901 with rice, so a search by that code returns both. Its name has an
        // apostrophe and a percent sign, and they must match literally.
        const qint64 oil = add(userid, u"油's 100%"_s, u"6901"_s, 1);
        const qint64 haircut = add(userid, u"理发"_s, u"6902"_s, 0);
        add(other, u"大米"_s, u"6901"_s, 1);

        QList<qint64> listed;
        for (db::Recordset rs = stockGoods(conn, userid); !rs.atEnd(); rs.next())
            listed.append(rs.integer(u"spid"));
        // The other account's rice, which has the same name and code, never appears.
        QCOMPARE(listed, (QList<qint64> { rice, oil }));

        QCOMPARE(findStockGoods(conn, userid, u"大米"_s), QList<qint64> { rice });
        QCOMPARE(findStockGoods(conn, userid, u"油's 100%"_s), QList<qint64> { oil });
        QCOMPARE(findStockGoods(conn, userid, u"6901"_s), (QList<qint64> { rice, oil }));
        // A part of a name finds nothing, and an empty search finds nothing either.
        QVERIFY(findStockGoods(conn, userid, u"大"_s).isEmpty());
        // 6902 belongs only to the haircut, which is not kept in stock, so the search skips it.
        QVERIFY(findStockGoods(conn, userid, u"6902"_s).isEmpty());
        QVERIFY(findStockGoods(conn, userid, QString()).isEmpty());

        // A direct lookup still returns a goods that is not kept in stock. The stored price 12.50
        // comes back as 12.5.
        const std::optional<OrderGoods> line = orderGoods(conn, userid, haircut);
        QVERIFY(line);
        QCOMPARE(line->ming, u"理发"_s);
        QCOMPARE(line->danwei, u"袋"_s);
        QCOMPARE(line->jia, u"12.5"_s);
        // The lookup is limited to the given account, so another account cannot fetch this
        // account's rice.
        QVERIFY(!orderGoods(conn, other, rice));

        const qint64 clerk
            = conn.Insert(u"hy_yuangong"_s,
                          { { "userid", userid }, { "bianhao", u"Y2"_s }, { "ming", u"李四"_s } });
        const QList<OrderEmployee> employees = orderEmployees(conn, userid);
        QCOMPARE(employees.size(), 2);
        QCOMPARE(employees.at(0).ygid, service.adminYgid);
        QCOMPARE(employees.at(1).ygid, clerk);
        QCOMPARE(employees.at(1).ming, u"李四"_s);
    }

    // A goods is found by its code from the index of the codes, as by its name from the unique
    // index of the names, however many goods the account has.
    void goodsFoundByTheirCodesIndex()
    {
        test::TestService service(test::currentBackend());
        db::CAdoConn conn;
        {
            // Inserting 2000 rows and analysing the table gives the planner statistics, so it has
            // a reason to prefer an index over a scan.
            db::Transaction t(conn);
            db::BulkInsert goods(conn, u"hy_shangpin"_s, { "userid", "ming", "bianma" });
            for (int i = 0; i < 2000; ++i)
                goods.add({ service.userid, u"商品%1"_s.arg(i), u"69%1"_s.arg(i) });
            goods.flush();
            conn.analyze({ u"hy_shangpin"_s });
            t.commit();
        }
        db::waitForAnalysesBeside();
        // The plan for a lookup by code must name ix_hy_shangpin_4. A plan that does not use that
        // index fails here.
        const QString plan = test::planOf(conn, goodsByNameOrCode(service.userid, u"6901"_s),
                                          test::Planned::WithoutScans)
                                 .join(u'\n');
        QVERIFY2(plan.contains(u"ix_hy_shangpin_4"_s), qPrintable(plan));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestOrderLines)
#include "tst_orderlines.moc"
