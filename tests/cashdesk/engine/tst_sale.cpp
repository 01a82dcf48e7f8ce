// Sales at the cash desk and their voids, on both back ends: the pricing of the grid's cells and
// the confirmation's figures, the checks of OK, what a sale writes to the card, the stock and the
// journal, the void that takes back exactly that, a sale failing at its last statement, and many
// workstations selling to the same members at once.

#include "tests/members/workerprocess.h"

#include "tests/support/journaltotals.h"

#include "tests/support/shop.h"

#include "cashdesk/engine/checkout.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/sale.h"
#include "accounts/engine/employees.h"
#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/util/figures.h"
#include "foundation/db/adoconn.h"
#include "members/engine/cardtypes.h"
#include "foundation/db/dberror.h"
#include "foundation/platform/clock.h"

#include <QRegularExpression>
#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

enum class Card { StoredValue, Counted, Points };

struct Fixture : test::Shop
{
    QDate today = platform::today();
    qint64 rice = addGoods(u"大米"_s); // kept in stock
    qint64 haircut = addGoods(u"理发"_s, 0, false); // a service
    qint64 otherStore = addStore(u"二店"_s);
    qint64 clerk = addEmployee(u"007"_s, u"小李"_s, did);
    qint64 lid = 0;
    qint64 hyid = 0;
    documents::DocumentNumber doc { kinds::Sale, QString::number(service.adminYgid) };

    // One card of the kind with the balance (money, or uses on a counted card), 10 points and a
    // consumption of 5; 50 of rice in each store.
    explicit Fixture(Card card, const char *balance = "100.75")
    {
        switch (card) {
        case Card::StoredValue:
            // Stored value with points, one for every 3 spent.
            lid = addCardType(u"储值卡"_s, { { "chongzhi", 1 }, { "jifen", 1 } });
            addRule("hy_hyjifen", { { "xiaofei", "3" }, { "jifen", "1" } });
            break;
        case Card::Counted:
            // Ten uses a renewal, of rice or a haircut.
            lid = addCardType(u"计次卡"_s, { { "jici", 1 } });
            for (const qint64 spid : { rice, haircut })
                conn.Insert(u"hy_hyjici"_s,
                            { { "userid", userid },
                              { "lid", lid },
                              { "spid", spid },
                              { "shu", QVariant::fromValue(dec("10")) },
                              { "jine", QVariant::fromValue(dec("100")) } });
            break;
        case Card::Points:
            lid = addCardType(u"积分卡"_s, { { "jifen", 1 } });
            addRule("hy_hyjifen", { { "xiaofei", "3" }, { "jifen", "1" } });
            break;
        }
        hyid = addMember(lid, u"K001"_s,
                         { { "ming", u"王小明"_s },
                           { "dianhua", u"13800000001"_s },
                           { "yufu", QVariant::fromValue(dec(balance)) },
                           { "jifen", QVariant::fromValue(dec("10")) },
                           { "xiaofei", QVariant::fromValue(dec("5")) },
                           { "daoqi", today } });
        conn.Insert(u"hy_kucun"_s,
                    { { "userid", userid }, { "spid", rice }, { "kucun", QVariant::fromValue(dec("100")) } });
        for (const qint64 store : { did, otherStore })
            conn.Insert(u"hy_ckkucun"_s,
                        { { "userid", userid },
                          { "did", store },
                          { "spid", rice },
                          { "ckkucun", QVariant::fromValue(dec("50")) } });
        setOption(u"xiaofei"_s, u"允许作废"_s, true);
        setOption(u"chongzhi"_s, u"允许作废"_s, true);
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid }));
        doc.open(conn, userid);
    }

    void addRule(const char *table, std::initializer_list<std::pair<const char *, const char *>> figures)
    {
        db::Connection::Values values { { "userid", userid }, { "lid", lid } };
        for (const auto &[column, figure] : figures)
            values.push_back({ column, QVariant::fromValue(dec(figure)) });
        conn.Insert(QString::fromLatin1(table), values);
    }

    SaleRequest request(QList<SaleLine> lines, const char *topUp = "0") const
    {
        SaleRequest r;
        r.hyid = hyid;
        r.shownCard = u"K001"_s;
        r.did = did;
        r.ygid = service.adminYgid;
        r.jingshou = clerk;
        r.beizhu = u"备注"_s;
        r.store = u"本店"_s;
        r.lines = std::move(lines);
        r.topUp = dec(topUp);
        return r;
    }

    SaleResult post(const SaleRequest &r, bool notify = false)
    {
        return postSale(conn, userid, doc, r, notify);
    }

    Decimal figure(const db::Sql &sql) { return conn.GetRecordset(sql).decimal(u"n"); }

    // What a sale changes and its void must put back, as text, so a difference shows by name.
    QStringList state()
    {
        const db::Recordset m = conn.GetRecordset(
            db::Sql("select yufu,xiaofei,jifen from hy_hy where hyid=?", { hyid }));
        QStringList s { u"yufu "_s + m.decimal(u"yufu").toPlainText(),
                        u"xiaofei "_s + m.decimal(u"xiaofei").toPlainText(),
                        u"jifen "_s + m.decimal(u"jifen").toPlainText(),
                        u"stock "_s
                            + figure(db::Sql("select kucun as n from hy_kucun where spid=?", { rice }))
                                  .toPlainText() };
        for (const qint64 store : { did, otherStore })
            s << u"store stock "_s
                    + figure(db::Sql("select ckkucun as n from hy_ckkucun where spid=? and did=?",
                                     { rice, store }))
                          .toPlainText();
        for (const char *table : { "hy_caiwumx", "hy_spxfmx", "hy_kucunmx", "duanxin.fslb" })
            s << QString::fromLatin1(table) + u' ' + QString::number(count(table));
        for (const documents::DocumentKind *kind : { &kinds::Sale, &kinds::Recharge })
            s << kind->lei + u" counter "_s
                    + QString::number(documents::readCounter(conn, userid, *kind));
        return s;
    }
};

SaleLine line(const QString &row, qint64 spid, const QString &shu, const QString &jia,
              const QString &zhekou, const QString &jine)
{
    return { row, spid, u"货"_s + row, shu, jia, zhekou, jine };
}

} // namespace

class TestSale : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // A line's amount from the exact product of its cells' figures, rounded once, half away
    // from zero.
    void pricing_data()
    {
        QTest::addColumn<QString>("zhekou");
        QTest::addColumn<QString>("jia");
        QTest::addColumn<QString>("shu");
        QTest::addColumn<QString>("amount");
        QTest::newRow("85 % of 10 is 8.5") << u"85"_s << u"10"_s << u"1"_s << u"9"_s;
        QTest::newRow("three of them, 25.5") << u"85"_s << u"10"_s << u"3"_s << u"26"_s;
        QTest::newRow("29 % of 50 is 14.5") << u"29"_s << u"50"_s << u"1"_s << u"15"_s;
        QTest::newRow("a half") << u"100"_s << u"0.5"_s << u"1"_s << u"1"_s;
        QTest::newRow("a half brought back") << u"100"_s << u"0.5"_s << u"-1"_s << u"-1"_s;
        QTest::newRow("just below a half") << u"33.33"_s << u"1.5"_s << u"1"_s << u"0"_s;
        // 0.1 × 0.1 × 50 × 100 % rounds to 0.5 only when a step rounds on its way.
        QTest::newRow("one rounding") << u"99.99"_s << u"0.05"_s << u"10"_s << u"0"_s;
        QTest::newRow("trailing point") << u"100"_s << u"10"_s << u"1."_s << u"10"_s;
        QTest::newRow("blanks around") << u" 50"_s << u"10 "_s << u"2"_s << u"10"_s;
    }

    void pricing()
    {
        QFETCH(QString, zhekou);
        QFETCH(QString, jia);
        QFETCH(QString, shu);
        QFETCH(QString, amount);
        QCOMPARE(lineAmount(shownFigure(zhekou), shownFigure(jia), shownFigure(shu)),
                 dec(amount.toLatin1().constData()));
    }

    // The totals row and the confirmation's figures: the discount shown is the type's when the
    // computed one is within 1 of it, the balance after is exact, and a counted card deals in
    // uses.
    void confirmationFigures_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("typePercent");
        QTest::addColumn<QStringList>("amounts"); // each line 1 × 10 with the amount given
        QTest::addColumn<bool>("needed");
        QTest::addColumn<int>("discount");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("after");
        const int stored = int(Card::StoredValue);
        QTest::newRow("85 shown for 84") << stored << u"100.75"_s << u"85"_s << QStringList { u"9"_s, u"8"_s, u"8"_s, u"9"_s, u"8"_s }
                                         << true << 85 << u"42"_s << u"58.75"_s;
        QTest::newRow("83 stays") << stored << u"100.75"_s << u"85"_s << QStringList { u"8.3"_s } << true << 83
                                  << u"8.3"_s << u"92.45"_s;
        QTest::newRow("short") << stored << u"10"_s << u"100"_s << QStringList { u"9"_s, u"1.01"_s }
                               << true << 50 << u"10.01"_s << u"-0.01"_s;
        QTest::newRow("counted in uses")
            << int(Card::Counted) << u"100.75"_s << u"85"_s << QStringList { u"9"_s, u"9"_s } << true << 100
            << u"2"_s << u"98.75"_s;
        QTest::newRow("points alone") << int(Card::Points) << u"100.75"_s << u"100"_s << QStringList { u"10"_s }
                                      << false << 100 << u"10"_s << u"90.75"_s;
    }

    void confirmationFigures()
    {
        QFETCH(int, card);
        QFETCH(QString, balance);
        QFETCH(QString, typePercent);
        QFETCH(QStringList, amounts);
        QFETCH(bool, needed);
        QFETCH(int, discount);
        QFETCH(QString, due);
        QFETCH(QString, after);
        Fixture f(static_cast<Card>(card), balance.toLatin1().constData());
        QList<SaleLine> lines { SaleLine {} }; // a row without goods counts nothing
        for (const QString &amount : amounts)
            lines << line(u"1"_s, f.rice, u"1"_s, u"10"_s, typePercent, amount);
        const std::optional<Confirmation> c = confirmation(
            f.conn, f.userid, f.hyid, saleTotals(lines), dec(typePercent.toLatin1().constData()));
        QVERIFY(c);
        QCOMPARE(c->needed, needed);
        QCOMPARE(c->counted, Card(card) == Card::Counted);
        QCOMPARE(c->balance, dec(balance.toLatin1().constData()));
        QCOMPARE(c->discount, discount);
        QCOMPARE(c->due, dec(due.toLatin1().constData()));
        QCOMPARE(c->after, dec(after.toLatin1().constData()));
        QCOMPARE(c->shortfall(), c->after < Decimal() ? -c->after : Decimal());
        QVERIFY(!confirmation(f.conn, f.userid, 404, {}, {}));
    }

    void typeDiscountRule()
    {
        Fixture f(Card::StoredValue);
        QCOMPARE(typeDiscount(f.conn, f.userid, f.lid), dec("100"));
        f.conn.ExecuteSql(db::Sql("update hy_hylei set zhekou=1 where lid=?", { f.lid }));
        // The switch without its row: the window shows the error.
        QVERIFY_THROWS_EXCEPTION(db::DbError, typeDiscount(f.conn, f.userid, f.lid));
        f.addRule("hy_hyzhekou", { { "zhekou", "85" } });
        QCOMPARE(typeDiscount(f.conn, f.userid, f.lid), dec("85"));
    }

    // A sale writes what the card gives and its points, and the void gives back exactly that,
    // its notice off the queue too: after the type's rules changed, and from a workstation of
    // another store, too. A top-up stays a recharge of its own, which its own void takes back.
    void saleAndVoid_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("giveBack"); // a line of rice brought back rather than sold
        QTest::addColumn<QString>("topUp");
        QTest::addColumn<bool>("changeRules");
        QTest::addColumn<bool>("otherStore");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("after"); // yufu, xiaofei, jifen
        QTest::addColumn<QString>("riceLeft"); // in the store of the sale

        // The goods: 2 of rice at 10 less 15 % (17) and a haircut at 30 less 15 % (25.5: 26).
        const int stored = int(Card::StoredValue), counted = int(Card::Counted),
                  points = int(Card::Points);
        QTest::newRow("stored value") << stored << u"100.75"_s << false << u"0"_s << false << false
                                      << u"43"_s << QStringList { u"57.75"_s, u"48"_s, u"24"_s }
                                      << u"48"_s;
        QTest::newRow("stored value, topped up")
            << stored << u"30.75"_s << false << u"12.25"_s << false << false << u"43"_s
            << QStringList { u"0"_s, u"48"_s, u"24"_s } << u"48"_s;
        QTest::newRow("stored value, rules changed, another store")
            << stored << u"100.75"_s << false << u"0"_s << true << true << u"43"_s
            << QStringList { u"57.75"_s, u"48"_s, u"24"_s } << u"48"_s;
        QTest::newRow("counted, within its uses")
            << counted << u"5"_s << false << u"0"_s << false << false << u"3"_s
            << QStringList { u"2"_s, u"8"_s, u"10"_s } << u"48"_s;
        QTest::newRow("counted, down to none, rules changed")
            << counted << u"3"_s << false << u"0"_s << true << false << u"3"_s
            << QStringList { u"0"_s, u"8"_s, u"10"_s } << u"48"_s;
        QTest::newRow("points") << points << u"100.75"_s << false << u"0"_s << false << false
                                << u"43"_s << QStringList { u"100.75"_s, u"48"_s, u"24"_s }
                                << u"48"_s;
        // -17 + 26 = 9 earns 3 points; the rice goes back on the shelf.
        QTest::newRow("points, rice brought back, rules changed")
            << points << u"100.75"_s << true << u"0"_s << true << true << u"9"_s
            << QStringList { u"100.75"_s, u"14"_s, u"13"_s } << u"52"_s;
    }

    void saleAndVoid()
    {
        QFETCH(int, card);
        QFETCH(QString, balance);
        QFETCH(bool, giveBack);
        QFETCH(QString, topUp);
        QFETCH(bool, changeRules);
        QFETCH(bool, otherStore);
        QFETCH(QString, base);
        QFETCH(QStringList, after);
        QFETCH(QString, riceLeft);
        Fixture f(static_cast<Card>(card), balance.toLatin1().constData());
        const QStringList before = f.state();
        SaleRequest r = f.request({ line(u"1"_s, f.rice, giveBack ? u"-2"_s : u"2"_s, u"10"_s,
                                         u"85"_s, giveBack ? u"-17"_s : u"17"_s),
                                    SaleLine { u"2"_s },
                                    line(u"3"_s, f.haircut, u"1"_s, u"30"_s, u"85"_s, u"26"_s) },
                                  topUp.toLatin1().constData());
        const qint64 store = otherStore ? f.otherStore : f.did;
        r.did = store;
        const QString number = f.doc.text();
        f.setOption(u"xiaofei"_s, u"结账发送短信"_s, true);

        const SaleResult result = f.post(r, true);

        QCOMPARE(result.refusal, std::nullopt);
        // The notice goes with the sale, and the void takes it back off the queue with it.
        QCOMPARE(result.notice.outcome, Notice::Ready);
        QCOMPARE(f.count("duanxin.fslb"), 1);
        QCOMPARE(result.bianhao, number);
        QCOMPARE(result.base, dec(base.toLatin1().constData()));
        const db::Recordset m = f.conn.GetRecordset(
            db::Sql("select yufu,xiaofei,jifen from hy_hy where hyid=?", { f.hyid }));
        QCOMPARE((QStringList { m.decimal(u"yufu").toPlainText(), m.decimal(u"xiaofei").toPlainText(),
                                m.decimal(u"jifen").toPlainText() }),
                 after);
        QCOMPARE(result.points, m.decimal(u"jifen"));
        QCOMPARE(result.earned, m.decimal(u"jifen") - dec("10"));
        QCOMPARE(f.figure(db::Sql("select ckkucun as n from hy_ckkucun where spid=? and did=?",
                                  { f.rice, store })),
                 dec(riceLeft.toLatin1().constData()));
        const db::Recordset journal = f.conn.GetRecordset(
            db::Sql("select ygid,did,lei,jine,mingxi,beizhu from hy_caiwumx where bianhao=?",
                    { number }));
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.integer(u"ygid"), f.clerk);
        QCOMPARE(journal.integer(u"did"), store);
        QCOMPARE(journal.text(u"lei"), u"消费"_s);
        QCOMPARE(journal.decimal(u"jine"), giveBack ? dec("9") : dec("43"));
        QCOMPARE(journal.decimal(u"mingxi"), result.base);
        QVERIFY(documents::numberUsed(f.conn, f.userid, kinds::Sale, number));
        QCOMPARE(f.count("hy_kucunmx"), 1); // the haircut is kept nowhere
        if (topUp != u"0") {
            QVERIFY(result.topUpBianhao.startsWith(u"CZ"_s));
            const db::Recordset t = f.conn.GetRecordset(db::Sql(
                "select ygid,lei,jine,mingxi,beizhu from hy_caiwumx where bianhao=?",
                { result.topUpBianhao }));
            QCOMPARE(t.integer(u"ygid"), f.service.adminYgid);
            QCOMPARE(t.text(u"lei"), u"充值"_s);
            QCOMPARE(t.decimal(u"jine"), dec(topUp.toLatin1().constData()));
            QCOMPARE(t.decimal(u"mingxi"), dec(topUp.toLatin1().constData()));
            QCOMPARE(t.text(u"beizhu"), documents::topUpRemark());
        } else {
            QCOMPARE(result.topUpBianhao, QString());
        }

        const std::optional<StoredSale> stored = loadSale(f.conn, f.userid, number);
        QVERIFY(stored);
        QCOMPARE(stored->ygid, f.clerk);
        QCOMPARE(stored->operation.member.jici, Card(card) == Card::Counted);
        QCOMPARE(stored->lines.size(), 2);
        QCOMPARE(stored->lines.at(0).ming, u"大米"_s);
        QCOMPARE(stored->lines.at(1).jine, dec("26"));

        if (changeRules) {
            f.conn.ExecuteSql(db::Sql("update hy_hylei set chongzhi=0,jifen=0 where lid=?", { f.lid }));
            f.conn.ExecuteSql(db::Sql("update hy_hyjici set shu=0 where lid=?", { f.lid }));
        }
        QCOMPARE(voidSale(f.conn, f.userid, number), std::nullopt);
        if (topUp != u"0")
            QCOMPARE(voidRecharge(f.conn, f.userid, result.topUpBianhao), std::nullopt);
        QStringList restored = before;
        restored.replaceInStrings(QRegularExpression(u"^(消费|充值) counter .*"_s), QString());
        QStringList now = f.state();
        now.replaceInStrings(QRegularExpression(u"^(消费|充值) counter .*"_s), QString());
        QCOMPARE(now, restored);
        QCOMPARE(voidSale(f.conn, f.userid, number), kNoSuchSale);
        QCOMPARE(loadSale(f.conn, f.userid, number), std::nullopt);
    }

    // A line's own figures, as the dialog asks before its confirmation and the posting again
    // (a posting trusts no window): goods come back by a negative quantity alone, never by a
    // negative price or discount, nor by an amount of the other sign; every figure a line holds
    // or makes stays within the limit. A refused line writes nothing.
    void lineFigures_data()
    {
        QTest::addColumn<QStringList>("cells"); // quantity, price, discount, amount
        QTest::addColumn<QString>("fault"); // after "错误:第2行,货2"; empty: the line may post
        QTest::newRow("a return") << QStringList { u"-3"_s, u"10"_s, u"85"_s, u"-26"_s } << QString();
        QTest::newRow("given away") << QStringList { u"1"_s, u"0"_s, u"100"_s, u"0"_s } << QString();
        QTest::newRow("taken back for nothing")
            << QStringList { u"-1"_s, u"10"_s, u"0"_s, u"0"_s } << QString();
        QTest::newRow("13 at -5") << QStringList { u"13"_s, u"-5"_s, u"100"_s, u"-65"_s }
                                  << kSalePriceNegative;
        QTest::newRow("a return at a negative price")
            << QStringList { u"-1"_s, u"-5"_s, u"100"_s, u"5"_s } << kSalePriceNegative;
        QTest::newRow("negative discount")
            << QStringList { u"1"_s, u"10"_s, u"-85"_s, u"-9"_s } << kSaleDiscountNegative;
        QTest::newRow("negative amount typed")
            << QStringList { u"1"_s, u"10"_s, u"100"_s, u"-10"_s } << kSaleAmountSign;
        QTest::newRow("a return paid as a sale")
            << QStringList { u"-1"_s, u"10"_s, u"100"_s, u"10"_s } << kSaleAmountSign;
        QTest::newRow("a quantity of too many digits")
            << QStringList { u"12345678901234567890"_s, u"10"_s, u"100"_s, u"10"_s }
            << u"数量数值超出范围!"_s;
        QTest::newRow("an amount beyond the limit")
            << QStringList { u"92233620"_s, u"1000"_s, u"100"_s, u"92233620000"_s }
            << u"金额数值超出范围!"_s;
        QTest::newRow("price times quantity beyond the limit")
            << QStringList { u"100000"_s, u"100000"_s, u"0"_s, u"0"_s } << u"金额数值超出范围!"_s;
        QTest::newRow("the amount the cells make beyond the money type")
            << QStringList { u"999999999"_s, u"999999999"_s, u"100"_s, u"1"_s }
            << u"金额数值超出范围!"_s;
        // A cell that holds no number is refused by its column, never read as 0: an amount of
        // "１" gave the goods away, a price of "７" stood as 0 beside an amount of 7.
        const QStringList fine { u"1"_s, u"7"_s, u"100"_s, u"7"_s };
        QTest::newRow("7 at 7") << fine << QString();
        const QString columns[] = { u"数量"_s, u"单价"_s, u"折扣"_s, u"金额"_s };
        for (int col = 0; col < 4; ++col) {
            for (const QString &text : { u"１２"_s, u"NaN"_s, u"-"_s, u"1e5"_s, QString() }) {
                QStringList cells = fine;
                cells[col] = text;
                QTest::addRow("%s \"%s\"", qPrintable(columns[col]), qPrintable(text))
                    << cells << columns[col] + u"不是有效的数字!"_s;
            }
        }
    }

    void lineFigures()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, fault);
        Fixture f(Card::StoredValue, "1000");
        const QList<SaleLine> lines { SaleLine { u"1"_s },
                                      line(u"2"_s, f.rice, cells[0], cells[1], cells[2], cells[3]) };
        const std::optional<QString> expected
            = fault.isEmpty() ? std::nullopt : std::optional(u"错误:第2行,货2"_s + fault);
        QCOMPARE(saleLinesFault(lines), expected);
        if (!expected)
            return;
        const QStringList before = f.state();
        const SaleResult result = f.post(f.request(lines), true);
        QCOMPARE(result.refusal, expected);
        QVERIFY(result.rowRefusal);
        QCOMPARE(f.state(), before);
    }

    // Nothing is written when OK refuses, and the first refusal in the order of OK is the one
    // shown.
    void refusals_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("change"); // made before OK
        QTest::addColumn<QStringList>("quantities"); // rice, haircut, the goods "旧货"
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("row");
        const int stored = int(Card::StoredValue), counted = int(Card::Counted);
        const QStringList fine { u"1"_s, u"1"_s, QString() };
        QTest::newRow("void card") << stored << u"void"_s << fine << kSaleCardExpiredOrVoid << false;
        QTest::newRow("expired card")
            << stored << u"expired"_s << QStringList { u"0"_s, u"1"_s, QString() }
            << kSaleCardExpiredOrVoid << false;
        QTest::newRow("another card shown") << stored << u"shown"_s << fine << kNoMember << false;
        QTest::newRow("goods gone")
            << stored << QString() << QStringList { u"1"_s, u"1"_s, u"1"_s }
            << u"错误:第3行,货3不存在或已被删除!"_s << true;
        QTest::newRow("quantity 0, before a goods gone")
            << stored << QString() << QStringList { u"1"_s, u"0"_s, u"1"_s }
            << u"错误:第2行,货2数量不能为0!"_s << true;
        QTest::newRow("quantity a dash")
            << stored << QString() << QStringList { u"-"_s, u"1"_s, QString() }
            << u"错误:第1行,货1数量不是有效的数字!"_s << true;
        QTest::newRow("quantity of six decimals")
            << stored << QString() << QStringList { u"0.000001"_s, u"1"_s, QString() }
            << u"错误:第1行,货1数量小数不能超过5位!"_s << true;
        QTest::newRow("quantity beyond the limit")
            << stored << QString() << QStringList { u"1000000000"_s, u"1"_s, QString() }
            << u"错误:第1行,货1数量数值超出范围!"_s << true;
        QTest::newRow("counted goods of another type")
            << counted << u"uncount"_s << fine << u"错误:第2行,货2不属于该类卡的计次商品!"_s << true;
        QTest::newRow("no lines") << stored << QString() << QStringList { QString(), QString(), QString() }
                                  << kSaleNoLines << false;
        QTest::newRow("employee gone")
            << stored << u"employee"_s << fine << accounts::kEmployeeMissing << false;
        QTest::newRow("no employee chosen")
            << stored << u"no employee"_s << fine << accounts::kEmployeeMissing << false;
        QTest::newRow("uses short") << counted << u"short"_s << fine << kSaleUsesShort << false;
        // Money never tops up uses, nor a card without stored value.
        QTest::newRow("top-up of a counted card")
            << counted << u"top-up"_s << fine << kTopUpNotMoney << false;
        QTest::newRow("top-up of a points card")
            << int(Card::Points) << u"top-up"_s << fine << kRechargeNotStoredValue << false;
        QTest::newRow("top-up below 0")
            << stored << u"negative top-up"_s << fine << kTopUpNegative << false;
        // 15 due on 10 with 4.99 agreed.
        QTest::newRow("balance spent meanwhile")
            << stored << u"spent"_s << fine << kSaleBalanceChanged << false;
    }

    void refusals()
    {
        QFETCH(int, card);
        QFETCH(QString, change);
        QFETCH(QStringList, quantities);
        QFETCH(QString, refusal);
        QFETCH(bool, row);
        Fixture f(static_cast<Card>(card));
        const qint64 gone = f.addGoods(u"旧货"_s);
        f.conn.ExecuteSql(db::Sql("delete from hy_shangpin where spid=?", { gone }));
        const qint64 spids[] = { f.rice, f.haircut, gone };
        QList<SaleLine> lines;
        for (int i = 0; i < 3; ++i) {
            if (!quantities.at(i).isNull())
                lines << line(QString::number(i + 1), spids[i], quantities.at(i), u"10"_s, u"100"_s,
                              i == 0 ? u"10"_s : u"5"_s);
        }
        SaleRequest r = f.request(lines, change == u"spent" ? "4.99"
                                           : change == u"top-up" ? "5"
                                           : change == u"negative top-up" ? "-5"
                                                                 : "0");
        if (change == u"void")
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        if (change == u"expired") {
            f.conn.ExecuteSql(db::Sql("update hy_hylei set daoqi=1 where lid=?", { f.lid }));
            f.conn.ExecuteSql(db::Sql("update hy_hy set daoqi=? where hyid=?",
                                      { f.today.addDays(-1), f.hyid }));
        }
        if (change == u"shown")
            r.shownCard = u"K404"_s;
        if (change == u"uncount") {
            // The haircut is counted by another type only.
            const qint64 other = f.addCardType(u"次卡二"_s, { { "jici", 1 } });
            f.conn.ExecuteSql(db::Sql("update hy_hyjici set lid=? where spid=?", { other, f.haircut }));
        }
        if (change == u"employee")
            f.conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { f.clerk }));
        if (change == u"no employee")
            r.jingshou = 0;
        if (change == u"short")
            f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=1 where hyid=?", { f.hyid }));
        if (change == u"spent")
            f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=10 where hyid=?", { f.hyid }));
        const QStringList before = f.state();
        const QString number = f.doc.text();

        const SaleResult result = f.post(r, true);

        QCOMPARE(result.refusal, std::optional<QString>(refusal));
        QCOMPARE(result.rowRefusal, row);
        QCOMPARE(f.state(), before);
        QCOMPARE(f.doc.text(), number);
    }

    // A sale that fails at its last statement leaves nothing: no journal row, top-up, line,
    // movement, stock change, used number or queued message. The same sale then posts under the
    // same number, with its notice.
    void failureAtTheLastStatement()
    {
        Fixture f(Card::StoredValue, "30.75");
        f.setOption(u"xiaofei"_s, u"结账发送短信"_s, true);
        const SaleRequest r = f.request(
            { line(u"1"_s, f.rice, u"2"_s, u"10"_s, u"85"_s, u"17"_s),
              line(u"2"_s, f.haircut, u"1"_s, u"30"_s, u"85"_s, u"26"_s) },
            "12.25");
        const QStringList before = f.state();
        const QString number = f.doc.text();
        const qint64 queued = f.count("duanxin.fslb");
        f.refuse(u"update"_s, u"hy_hy"_s);

        QVERIFY_THROWS_EXCEPTION(db::DbError, f.post(r, true));
        QCOMPARE(f.state(), before);
        QCOMPARE(f.doc.text(), number);

        f.dropRefusal();
        const SaleResult ok = f.post(r, true);
        QCOMPARE(ok.bianhao, number);
        QCOMPARE(ok.notice.outcome, Notice::Ready);
        QCOMPARE(ok.noticeError, QString());
        QCOMPARE(f.count("duanxin.fslb"), queued + 1);
        QCOMPARE(f.count("hy_caiwumx"), 2);
    }

    // Two hundred lines, a remark of quotes and 300 characters: all stored, viewed and voided.
    void manyLines()
    {
        Fixture f(Card::Points);
        QList<SaleLine> lines;
        for (int i = 1; i <= 200; ++i)
            lines << line(QString::number(i), i % 2 ? f.rice : f.haircut, u"1"_s, u"1"_s,
                          u"100"_s, u"1"_s);
        SaleRequest r = f.request(lines);
        r.beizhu = u"'\"; --"_s + QString(295, u'备');
        const QStringList before = f.state();

        const SaleResult result = f.post(r);

        QCOMPARE(result.refusal, std::nullopt);
        QCOMPARE(f.count("hy_spxfmx"), 200);
        QCOMPARE(f.count("hy_kucunmx"), 100);
        const std::optional<StoredSale> stored = loadSale(f.conn, f.userid, result.bianhao);
        QVERIFY(stored);
        QCOMPARE(stored->lines.size(), 200);
        QCOMPARE(stored->lines.at(199).spid, f.haircut);
        QCOMPARE(stored->operation.beizhu, r.beizhu);
        QCOMPARE(voidSale(f.conn, f.userid, result.bianhao), std::nullopt);
        // The card, the stock and the rows; not the counters.
        QCOMPARE(f.state().mid(0, 9), before.mid(0, 9));
    }

    // A sale stored before the journal kept its effect is taken back by the type's rule now; and
    // a void needs the option.
    void voidOfAnOlderSale()
    {
        Fixture f(Card::StoredValue);
        const SaleResult result
            = f.post(f.request({ line(u"1"_s, f.haircut, u"1"_s, u"30"_s, u"100"_s, u"30"_s) }));
        QCOMPARE(result.refusal, std::nullopt);
        f.conn.ExecuteSql(db::Sql("update hy_caiwumx set yufuzeng=null,jifenzeng=null"));
        f.addRule("hy_hyjifen", { { "xiaofei", "1" }, { "jifen", "1" } }); // 30 points back now
        f.setOption(u"xiaofei"_s, u"允许作废"_s, false);
        QCOMPARE(voidSale(f.conn, f.userid, result.bianhao), kVoidNotAllowed);
        f.setOption(u"xiaofei"_s, u"允许作废"_s, true);

        QCOMPARE(voidSale(f.conn, f.userid, result.bianhao), std::nullopt);
        const db::Recordset m = f.conn.GetRecordset(
            db::Sql("select yufu,xiaofei,jifen from hy_hy where hyid=?", { f.hyid }));
        QCOMPARE(m.decimal(u"yufu"), dec("100.75"));
        QCOMPARE(m.decimal(u"xiaofei"), dec("5"));
        QCOMPARE(m.decimal(u"jifen"), dec("-10"));
    }

    // Two workstations voiding one sale of 30 at the same moment give the 30 back once: both
    // reach the void while a third workstation holds the card, one after the other takes the
    // sale's journal row, and the second finds it gone.
    void twoWorkstationsVoidOneSaleOnce()
    {
        Fixture f(Card::StoredValue);
        const SaleResult posted
            = f.post(f.request({ line(u"1"_s, f.haircut, u"1"_s, u"30"_s, u"100"_s, u"30"_s) }));
        QCOMPARE(posted.refusal, std::nullopt);
        const QStringList results = test::twiceAtOnce(
            f.service, f.conn, db::Sql("select yufu from hy_hy where hyid=?", { f.hyid }),
            u"voidsale"_s,
            { f.service.databaseSetting(), QString::number(f.userid), posted.bianhao });
        QCOMPARE(results, (QStringList { u"ok"_s, u"refused: "_s + kNoSuchSale }));
        QCOMPARE(f.state().mid(0, 3),
                 (QStringList { u"yufu 100.75"_s, u"xiaofei 5"_s, u"jifen 10"_s }));
        QCOMPARE(f.count("hy_caiwumx"), 0);
    }

    // Two tills selling to the same empty cards at once, each sale with its top-up (a recharge,
    // then the sale: the journal's totals of both kinds, and of both kinds that day, store and
    // operator), and voiding each sale and then its top-up: no posting or void fails for the
    // other's, and the journal's kept totals are its sums.
    void tillsSellWithTopUpsAndVoidAtOnce()
    {
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end's writing transactions wait for each other whole");
        Fixture f(Card::StoredValue);
        QStringList cards;
        for (int i = 0; i < 4; ++i) {
            const QString card = u"R%1"_s.arg(i);
            const qint64 id
                = f.addMember(f.lid, card, { { "yufu", QVariant::fromValue(Decimal()) } });
            cards << QString::number(id) + u':' + card;
        }
        std::vector<std::unique_ptr<QProcess>> tills;
        for (int w = 0; w < 2; ++w)
            tills.push_back(test::startWorker(
                f.service, u"sale"_s,
                { f.service.databaseSetting(), QString::number(f.userid),
                  QString::number(f.service.adminYgid), QString::number(f.did), u"150"_s,
                  QString::number(w), cards.join(u','), QString::number(f.rice),
                  QString::number(f.haircut), u"void"_s }));
        int posted = 0;
        for (const auto &p : tills) {
            QVERIFY(p->waitForFinished(300000));
            const QByteArray output = p->readAll();
            QVERIFY2(p->exitCode() == 0, output.right(300).constData());
            posted += int(test::postedNumbers(output).size());
        }
        QVERIFY(posted > 0);
        QCOMPARE(f.count("hy_spxfmx"), 0);
        QCOMPARE(test::totalsApartFromJournal(f.conn), 0);
        QCOMPARE(test::dailyTotalsApartFromJournal(f.conn), 0);
        QCOMPARE(
            f.conn
                .GetRecordset(db::Sql("select count(*) as n from hy_hy h where h.bianhao like 'R%'"
                                      " and h.yufu <> (select coalesce(sum(yufuzeng),0)"
                                      " from hy_caiwumx c where c.hyid=h.hyid)"))
                .integer(u"n"),
            0);
    }

    // Workstations selling to the same ten members at once, topping up what a card lacks: every
    // balance, points total and stock figure is what the journal and the lines say, no number
    // comes twice, and nothing fails but a sale the card no longer covered.
    void manyTillsAtOnce()
    {
        const bool pg = test::currentBackend() == db::Backend::Postgres;
        const int workers = pg ? 8 : 2;
        const int each = 1000 / workers;
        Fixture f(Card::StoredValue);
        QStringList cards;
        for (int i = 0; i < 10; ++i) {
            const QString card = u"R%1"_s.arg(i);
            const qint64 id = f.addMember(f.lid, card,
                                          { { "yufu", QVariant::fromValue(dec("20")) },
                                            { "jifen", QVariant::fromValue(Decimal()) },
                                            { "xiaofei", QVariant::fromValue(Decimal()) } });
            cards << QString::number(id) + u':' + card;
        }
        std::vector<std::unique_ptr<QProcess>> running;
        for (int w = 0; w < workers; ++w)
            running.push_back(test::startWorker(
                f.service, u"sale"_s,
                { f.service.databaseSetting(), QString::number(f.userid),
                  QString::number(f.service.adminYgid), QString::number(f.did),
                  QString::number(each), QString::number(w * 3), cards.join(u','),
                  QString::number(f.rice), QString::number(f.haircut) }));
        int posted = 0, refused = 0;
        for (const auto &p : running) {
            QVERIFY(p->waitForFinished(300000));
            const QByteArray output = p->readAll();
            QVERIFY2(p->exitCode() == 0, output.right(300).constData());
            posted += int(test::postedNumbers(output).size());
            refused += int(output.count("refused: "));
        }
        QCOMPARE(posted + refused, workers * each);
        const auto rows = [&](const db::Sql &sql) {
            return f.conn.GetRecordset(sql).integer(u"n");
        };
        QCOMPARE(rows(db::Sql("select count(*) as n from hy_caiwumx where lei='消费'")), posted);
        const auto none = [&](const db::Sql &sql) { QCOMPARE(rows(sql), 0); };
        // No number twice.
        none(db::Sql("select count(*) - count(distinct bianhao) as n from hy_caiwumx"));
        // Every card as its journal says, and the journal as the lines say.
        none(db::Sql("select count(*) as n from hy_hy h where h.bianhao like 'R%' and ("
             " h.yufu <> ? + (select coalesce(sum(yufuzeng),0) from hy_caiwumx c where c.hyid=h.hyid)"
             " or h.jifen <> (select coalesce(sum(jifenzeng),0) from hy_caiwumx c where c.hyid=h.hyid)"
             " or h.xiaofei <> (select coalesce(sum(mingxi),0) from hy_caiwumx c where c.hyid=h.hyid and c.lei='消费')"
             " or h.yufu < 0)",
                     { QVariant::fromValue(dec("20")) }));
        none(db::Sql("select count(*) as n from hy_caiwumx c where c.lei='消费' and ("
             " c.jine <> (select sum(jine) from hy_spxfmx s where s.bianhao=c.bianhao)"
             " or c.yufuzeng <> -c.jine)"));
        // The stock as the lines say.
        const Decimal sold = f.figure(db::Sql(
            "select coalesce(sum(shu),0) as n from hy_spxfmx where spid=?", { f.rice }));
        QCOMPARE(f.figure(db::Sql("select coalesce(sum(shu),0) as n from hy_kucunmx where spid=?",
                                  { f.rice })),
                 sold);
        QCOMPARE(f.figure(db::Sql("select kucun as n from hy_kucun where spid=?", { f.rice })),
                 dec("100") - sold);
        QCOMPARE(f.figure(db::Sql("select ckkucun as n from hy_ckkucun where spid=? and did=?",
                                  { f.rice, f.did })),
                 dec("50") - sold);
        QVERIFY(posted > 0);
    }
};

QTEST_GUILESS_MAIN(TestSale)
#include "tst_sale.moc"
