// The rules an account keeps, on both back ends: every operation and its void posted through the
// engines breaks none of them; each kind of damage done by raw statements is found under its rule
// and subject, on its own account only; tavelro-check's exit codes.

#include "proof/engine/invariants.h"

#include "tests/support/shop.h"

#include "accounts/engine/employees.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/redemption.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/engine/timing.h"
#include "documents/numbers.h"
#include "foundation/db/dbconfig.h"
#include "goods/engine/stockposting.h"
#include "members/engine/kinds.h"
#include "members/engine/notices.h"
#include "members/engine/renewal.h"
#include "reports/engine/redemptions.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

// Every timing starts at this one fixed moment, so each settlement prices the same span, and the
// message tests can match times against a known day.
const QDateTime kFrom(QDate(2026, 3, 1), QTime(10, 0));

// A shop with a stored-value card with points (K001) and a counted card (K002), rice kept in
// stock, a haircut and billiards by the hour, and on it every posting and the void of each:
// what is voided is posted once more and taken back. Every notice is on: each posting queues one
// to its member, and each void takes its own back.
struct Fixture : test::Shop
{
    // Fields initialise in declaration order, so grain must stay above rice, which files the rice
    // under it. The same holds for clerk, which needs the base's did.
    qint64 grain = addGoodsCategory(u"粮油"_s);
    qint64 rice = addGoods(u"大米"_s, grain);
    // Haircut and billiards are added with the third argument false, unlike rice. The stock and
    // movement checks below only ever concern rice.
    qint64 haircut = addGoods(u"理发"_s, 0, false);
    qint64 billiards = addGoods(u"台球"_s, 0, false);
    qint64 clerk = addEmployee(u"007"_s, u"小李"_s, did);
    qint64 k001 = 0;
    qint64 k002 = 0;
    // Two things depend on this account: damage to K101 must show up here and not on the first
    // account, and its cards' own figures must stand without a baseline.
    qint64 other = 0; // another account, with a card K101
    // It is compared item for item against the queue read in fslbid order, so entries must be
    // appended in the order the postings queue their notices.
    QStringList told; // the operations that stand, whose notices stay queued
    const QString ygid = QString::number(service.adminYgid);
    // Each document number is reopened on the connection before every posting that uses it, as the
    // helpers below do.
    documents::DocumentNumber rechargeDoc { cashdesk::kinds::Recharge, ygid };
    documents::DocumentNumber renewalDoc { members::kinds::Renewal, ygid };
    documents::DocumentNumber saleDoc { cashdesk::kinds::Sale, ygid };
    documents::DocumentNumber timingDoc { cashdesk::kinds::TimedSale, ygid };
    documents::DocumentNumber orderDoc { goods::kinds::Purchase, ygid };
    documents::DocumentNumber returnDoc { goods::kinds::Return, ygid };

    // The setup runs in this order: card rules, members, options and the second account. Only then
    // does post() run, because every posting and void depends on the options being on.
    Fixture()
    {
        // The unit and price of 12.5 set here are the same ones the timing request sends, so a
        // two-hour settlement comes to 25.
        conn.ExecuteSql(db::Sql("update hy_shangpin set danwei=?,jia=? where spid=?",
                                { u"小时"_s, QVariant::fromValue(dec("12.5")), billiards }));
        // The stored-value type takes recharges and earns points. The hy_hyjifen row pairs a
        // consumption of 10 with 1 point for it.
        const qint64 stored = addCardType(u"储值卡"_s, { { "chongzhi", 1 }, { "jifen", 1 } });
        conn.Insert(u"hy_hychongzhi"_s, { { "userid", userid }, { "lid", stored } });
        conn.Insert(u"hy_hyjifen"_s,
                    { { "userid", userid },
                      { "lid", stored },
                      { "xiaofei", QVariant::fromValue(dec("10")) },
                      { "jifen", QVariant::fromValue(dec("1")) } });
        // The counted type's rule ties 10 uses of rice to an amount of 100 for this account.
        const qint64 counted = addCardType(u"计次卡"_s, { { "jici", 1 } });
        conn.Insert(u"hy_hyjici"_s,
                    { { "userid", userid },
                      { "lid", counted },
                      { "spid", rice },
                      { "shu", QVariant::fromValue(dec("10")) },
                      { "jine", QVariant::fromValue(dec("100")) } });
        // K001 (stored value) and K002 (counted) are each given a phone. The queue tests match
        // messages to members through these phones. K002 also names the clerk, which is why
        // deleting the clerk leaves a member naming a gone employee.
        k001 = addMember(stored, u"K001"_s, { { "ming", u"王小明"_s }, { "dianhua", u"13800000001"_s } });
        k002 = addMember(counted, u"K002"_s,
                         { { "ming", u"李四"_s }, { "dianhua", u"13800000002"_s }, { "ygid", clerk } });
        // The same option is set in each of the four groups whose operations are voided in post().
        for (const char *group : { "chongzhi", "xuka", "xiaofei", "jsxiaofei" })
            setOption(QString::fromLatin1(group), u"允许作废"_s, true);
        for (const auto kind : { members::NoticeKind::Xuka, members::NoticeKind::Chongzhi,
                                 members::NoticeKind::Xiaofei, members::NoticeKind::JishiXiaofei,
                                 members::NoticeKind::Duihuan }) {
            // Each listed kind is switched on through the group and name its own option reports,
            // so no name is written out here.
            const members::NoticeOption option = members::noticeOption(kind);
            setOption(option.group, option.name, true);
        }
        // The account's duanxin.cangku row is set before post(), because every posting below
        // queues a notice.
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid }));

        // The second account gets a stored-value type and card K101, written straight to the
        // tables with a balance of 100. It has no journal row behind it.
        other = service.addAccount(u"other"_s, u"13900000000"_s);
        const qint64 otherType = conn.Insert(
            u"hy_hylei"_s, { { "userid", other }, { "ming", u"储值卡"_s }, { "chongzhi", 1 } });
        conn.Insert(u"hy_hy"_s,
                    { { "userid", other },
                      { "lid", otherType },
                      { "bianhao", u"K101"_s },
                      { "ming", u"赵六"_s },
                      { "yufu", QVariant::fromValue(dec("100")) } });

        post();
    }

    // These are the fields every cash-desk and member request shares: member, shown card, store,
    // operator and store name. Each helper fills them the same way.
    template<typename Request> Request operation(qint64 hyid, const QString &card) const
    {
        Request r;
        r.hyid = hyid;
        r.shownCard = card;
        r.did = did;
        r.ygid = service.adminYgid;
        r.store = u"本店"_s;
        return r;
    }

    // It picks the purchase or return document by kind. Employee 0 falls back to the clerk. A
    // refusal is only warned about so the fixture goes on; callers that need the order check the
    // returned number.
    QString order(goods::OrderKind kind, const char *shu, qint64 employee = 0)
    {
        documents::DocumentNumber &doc = kind == goods::OrderKind::Jinhuo ? orderDoc : returnDoc;
        doc.open(conn, userid);
        // Each order has a single line of rice. The quantity comes from the caller, e.g. 50 in and
        // 5 out in post().
        goods::OrderRequest r { kind, did, employee ? employee : clerk, u"备注"_s,
                                { { u"1"_s, rice, u"大米"_s, QString::fromLatin1(shu), u"3"_s, u"3"_s } } };
        const goods::OrderResult result = goods::postOrder(conn, userid, doc, r);
        if (result.refusal)
            qWarning() << *result.refusal;
        return result.bianhao;
    }

    QString recharge(const char *amount)
    {
        rechargeDoc.open(conn, userid);
        auto r = operation<cashdesk::RechargeRequest>(k001, u"K001"_s);
        // Cash equals the amount, so a recharge of 200 is paid wholly in cash.
        r.cash = r.amount = dec(amount);
        const cashdesk::RechargeResult result = cashdesk::postRecharge(conn, userid, rechargeDoc, r);
        if (result.refusal)
            qWarning() << *result.refusal;
        return result.bianhao;
    }

    QString renewal()
    {
        renewalDoc.open(conn, userid);
        auto r = operation<members::RenewalRequest>(k002, u"K002"_s);
        r.amount = dec("100");
        // Every renewal is on K002 for 100. Its number and notice are the ones the renewal cases
        // look for.
        const members::RenewalResult result = members::postRenewal(conn, userid, renewalDoc, r);
        if (result.refusal)
            qWarning() << *result.refusal;
        return result.bianhao;
    }

    // Sales may be on either card. topUp is the part paid beside the card, e.g. "25" for the last
    // K001 sale in post().
    QString sale(qint64 hyid, const QString &card, QList<cashdesk::SaleLine> lines,
                 const char *topUp = "0")
    {
        saleDoc.open(conn, userid);
        auto r = operation<cashdesk::SaleRequest>(hyid, card);
        r.jingshou = clerk;
        r.lines = std::move(lines);
        r.topUp = dec(topUp);
        const cashdesk::SaleResult result = cashdesk::postSale(conn, userid, saleDoc, r, true);
        if (result.refusal)
            qWarning() << *result.refusal;
        return result.bianhao;
    }

    // The request is rebuilt for the start and again for the settlement, so both see the same
    // member, service and times.
    cashdesk::SettleRequest timingRequest() const
    {
        auto r = operation<cashdesk::SettleRequest>(k001, u"K001"_s);
        r.jingshou = clerk;
        r.spid = billiards;
        r.from = kFrom;
        // Two hours at 12.5 gives the 25 set as jine below.
        r.to = kFrom.addSecs(2 * 3600);
        r.jia = u"12.5"_s;
        r.jine = u"25"_s;
        return r;
    }

    // With settle false the timing stays open. The number returned is what a void or a told entry
    // refers to.
    QString timing(bool settle)
    {
        timingDoc.open(conn, userid);
        // Starting takes the next timing number from timingDoc. Settling then names that number
        // rather than taking a new one.
        const QString bianhao = cashdesk::startTiming(conn, userid, timingDoc, timingRequest()).bianhao;
        if (settle) {
            if (const auto refusal = cashdesk::settleTiming(conn, userid, bianhao, timingRequest(), true).refusal)
                qWarning() << *refusal;
        }
        return bianhao;
    }

    // A redemption takes no document number. The hyclid it returns is what redemptionKey and
    // deleteRedemption work from.
    qint64 redeem(const char *points)
    {
        auto r = operation<cashdesk::RedemptionRequest>(k001, u"K001"_s);
        r.wupin = u"毛巾"_s;
        r.points = dec(points);
        const cashdesk::RedemptionResult result = cashdesk::postRedemption(conn, userid, r);
        if (result.refusal)
            qWarning() << *result.refusal;
        return result.hyclid;
    }

    // Each void first posts the same kind once more and then takes back only that new number, so
    // the first posting of each kind stands. Only the standing ones are added to told, in the
    // order their notices queue.
    void post()
    {
        using goods::OrderKind;
        // Stock is posted first: 50 in, then 5 returned, each with a voided twin, before any sale
        // of rice.
        order(OrderKind::Jinhuo, "50");
        goods::voidOrder(conn, userid, OrderKind::Jinhuo, order(OrderKind::Jinhuo, "7"));
        order(OrderKind::Tuihuo, "5");
        goods::voidOrder(conn, userid, OrderKind::Tuihuo, order(OrderKind::Tuihuo, "2"));

        told << recharge("200");
        cashdesk::voidRecharge(conn, userid, recharge("20"));
        told << renewal();
        members::voidRenewal(conn, userid, renewal());

        // Two rice at 10 makes 20, and one haircut at 30 makes 30, so the first K001 sale comes to
        // 50.
        const cashdesk::SaleLine twoRice { u"1"_s, rice, u"大米"_s, u"2"_s, u"10"_s, u"100"_s, u"20"_s };
        const cashdesk::SaleLine haircutFor30 { u"2"_s, haircut, u"理发"_s, u"1"_s, u"30"_s, u"100"_s, u"30"_s };
        told << sale(k001, u"K001"_s, { twoRice, haircutFor30 });
        cashdesk::voidSale(conn, userid, sale(k001, u"K001"_s, { twoRice }));
        told << sale(k002, u"K002"_s, { twoRice });
        cashdesk::voidSale(conn, userid, sale(k002, u"K002"_s, { twoRice }));

        // Four timings are made: one settled and kept, one open and voided, one settled and
        // voided, and one left open. Only the first is told. The kept settled one and the open one
        // are the two timings the timing-day cases count.
        told << timing(true);
        cashdesk::voidTiming(conn, userid, timing(false));
        cashdesk::voidTiming(conn, userid, timing(true));
        timing(false); // left open

        // 125 left: the rest of 150 is topped up with the sale.
        told << sale(k001, u"K001"_s,
                     { { u"1"_s, haircut, u"理发"_s, u"1"_s, u"150"_s, u"100"_s, u"150"_s } }, "25");
        // Redeeming 3 points stands. Redeeming 5 is then deleted, and its notice must go with it.
        told << members::redemptionKey(redeem("3"));
        reports::deleteRedemption(conn, userid, redeem("5"));
    }

    // A raw statement, as a faulty writer or a damaged copy would leave the rows.
    void damage(const QString &statement)
    {
        // The statement runs on the raw handle, translated for the back end by nativeText. It
        // bypasses every engine, so nothing keeps the other tables in step.
        QSqlQuery q(conn.handle());
        QVERIFY2(q.exec(conn.nativeText(statement)), qPrintable(q.lastError().text()));
    }
};

// Each finding is turned into the tab-separated line that the patterns and the failure messages
// work on.
QStringList describe(const QList<proof::Finding> &findings)
{
    QStringList lines;
    for (const proof::Finding &f : findings)
        lines << proof::findingLine(f);
    return lines;
}

// Every finding matches one of the expected "rule<TAB>subject pattern[<TAB>detail pattern]",
// and each of those is found.
void compareFindings(const QList<proof::Finding> &findings, const QStringList &expected)
{
    // All findings are joined once, up front, so that a missing pattern's message can list
    // everything that was found.
    const QString found = describe(findings).join(u'\n');
    QList<QRegularExpression> patterns;
    for (const QString &e : expected) {
        const QStringList parts = e.split(u'\t');
        // The rule is escaped and matched literally, while the subject and detail are regular
        // expressions. The pattern is anchored only at its start. For example, "balance\tmember
        // K001" becomes ^balance\tmember K001\t and matches any detail after it; a detail must end
        // in $ to match the whole line.
        patterns << QRegularExpression(u'^' + QRegularExpression::escape(parts.at(0)) + u'\t'
                                       + parts.at(1) + u'\t' + parts.value(2));
    }
    // First direction: no finding may go unexplained by some pattern.
    for (const proof::Finding &f : findings) {
        const QString line = proof::findingLine(f);
        QVERIFY2(std::any_of(patterns.cbegin(), patterns.cend(),
                             [&](const QRegularExpression &p) { return p.match(line).hasMatch(); }),
                 qPrintable(u"unexpected: "_s + line));
    }
    // Second direction: every pattern must be met by some finding. How many times a pattern is met
    // is not checked, so tests that care compare the count as well.
    for (const QRegularExpression &p : std::as_const(patterns)) {
        QVERIFY2(std::any_of(findings.cbegin(), findings.cend(),
                             [&](const proof::Finding &f) {
                                 return p.match(proof::findingLine(f)).hasMatch();
                             }),
                 qPrintable(u"missing "_s + p.pattern() + u" among:\n"_s + found));
    }
}

} // namespace

class TestInvariants : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per back end row, and init skips a row whose server is not reachable.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The whole posted fixture must pass every rule, both on its own and against a baseline taken
    // from itself.
    void postedAccountKeepsEveryRule()
    {
        Fixture f;
        // What the postings left, read back: the fixture did post all of it.
        // The purchase, the return and the rice of the two sales.
        QCOMPARE(f.count("hy_kucunmx"), 4);
        // Only the redemption of 3 remains; the deleted one left no row.
        QCOMPARE(f.count("hy_hyjifencl"), 1);
        // The notices of the voided operations went with them; a sale with a top-up tells of the
        // sale only.
        QStringList queued;
        for (db::Recordset rs = f.conn.GetRecordset(
                 db::Sql("select bianhao from duanxin.fslb order by fslbid"));
             !rs.atEnd(); rs.next())
            queued << rs.text(u"bianhao");
        QCOMPARE(queued, f.told);
        // K001 went 200 recharged, less the 50 sale, less the 25 settled timing, leaving 125. The
        // 150 sale with its 25 top-up uses all of that, so the balance reads zero.
        QCOMPARE(f.conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { f.k001 }))
                     .decimal(u"yufu"),
                 Decimal());

        // An order's employee and the gifts may go while rows name them: their lists show those
        // rows without the name.
        const qint64 porter = f.addEmployee(u"008"_s, u"小王"_s, f.did);
        // The order names porter, who is then deleted. This is allowed, and unlike the employee
        // cases among the damage rows, no orphan finding is expected.
        QVERIFY(!f.order(goods::OrderKind::Jinhuo, "1", porter).isEmpty());
        QCOMPARE(accounts::deleteEmployee(f.conn, f.userid, porter), QString());
        cashdesk::clearGifts(f.conn, f.userid);

        // The check runs without a baseline here, because every figure in the fixture comes from a
        // posting.
        QCOMPARE(describe(proof::checkAccount(f.conn, f.userid)), QStringList());
        QCOMPARE(describe(proof::checkAccount(f.conn, f.userid, proof::takeBaseline(f.conn, f.userid))),
                 QStringList());
    }

    // Each row damages the fixture with one raw statement. It lists the findings expected on the
    // first account and on the second. Amounts and counts are raw column values: per the row
    // names, 10000 stands for 0.01 and 1000000 for one unit.
    void damageIsFound_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("expected"); // rule, tab, a pattern of the subject
        QTest::addColumn<QStringList>("otherExpected"); // the same on the other account

        // This suffix confines a statement to K001, the stored-value card.
        const QString k001 = u" where bianhao='K001'"_s;
        QTest::addRow("balance off by 0.01")
            << u"update hy_hy set yufu=yufu+10000"_s + k001 << QStringList { u"balance\tmember K001"_s }
            << QStringList();
        QTest::addRow("a point lost")
            << u"update hy_hy set jifen=jifen-1000000"_s + k001 << QStringList { u"points\tmember K001"_s }
            << QStringList();
        // On K002, the counted card, a change to the same column is reported under the uses rule,
        // not the balance rule.
        QTest::addRow("a use doubled")
            << u"update hy_hy set yufu=yufu*2 where bianhao='K002'"_s
            << QStringList { u"uses\tmember K002"_s } << QStringList();
        QTest::addRow("consumption lost")
            << u"update hy_hy set xiaofei=0"_s + k001 << QStringList { u"consumption\tmember K001"_s }
            << QStringList();
        // Only the per-store figure is raised. Both the stock rule and the store's movement rule
        // catch it.
        QTest::addRow("stock changed in one store")
            << u"update hy_ckkucun set ckkucun=ckkucun+1000000"
               " where spid=(select spid from hy_shangpin where ming='大米')"_s
            << QStringList { u"stock\tgoods 大米"_s, u"movements\tgoods 大米 in store .+"_s }
            << QStringList();
        // The copies have zero amounts, but they repeat the renewal numbers. That is enough for
        // the number rule to report an XK number.
        QTest::addRow("a journal row posted twice")
            << u"insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,yufuzeng)"
               " select userid,hyid,did,ygid,bianhao,lei,0,0,beizhu,0 from hy_caiwumx where lei='续卡'"_s
            << QStringList { u"number\tnumber XK.+"_s } << QStringList();
        // Every timing takes the lowest timing number, so several rows share one JSXF number.
        QTest::addRow("a timing number given twice")
            << u"update hy_jishi set bianhao=(select min(bianhao) from hy_jishi)"_s
            << QStringList { u"number\tnumber JSXF.+"_s } << QStringList();
        // The recharge counter falls behind the numbers already issued.
        QTest::addRow("a counter behind its numbers")
            << u"update hy_bianhao set bianhao=1 where lei='充值'"_s
            << QStringList { u"counter\tcounter 充值"_s } << QStringList();
        // 150000000 is the 150 haircut line. It is the only line of the topped-up sale, so that
        // sale is left with none.
        QTest::addRow("a sale without its lines")
            << u"delete from hy_spxfmx where jine=150000000"_s
            << QStringList { u"lines\tnumber XF.+"_s } << QStringList();
        // The copied line is filed under XF0, a number with no journal row.
        QTest::addRow("goods lines without their sale")
            << u"insert into hy_spxfmx (userid,hyid,bianhao,spid,shu,jia,zhekou,jine,beizhu)"
               " select userid,hyid,'XF0',spid,shu,jia,zhekou,jine,beizhu from hy_spxfmx"
               " where jine=150000000"_s
            << QStringList { u"lines\tnumber XF0"_s } << QStringList();
        // Every timing is marked settled, including the open one, which has no settlement behind
        // it.
        QTest::addRow("a settled timing without its settlement")
            << u"update hy_jishi set jiesuan=1"_s
            << QStringList { u"lines\tnumber JSXF.+"_s } << QStringList();
        QTest::addRow("a sale's lines moved to another member")
            << u"update hy_spxfmx set hyid=(select hyid from hy_hy where bianhao='K002')"
               " where jine=150000000"_s
            << QStringList { u"lines\tnumber XF.+\tgoods lines of another member than its"
                             " journal row's"_s }
            << QStringList();
        // 30000000 is the 30 haircut line. Raising it by 0.01 makes the first K001 sale's lines
        // add to 20 + 30.01 = 50.01 against the 50 its journal row says.
        QTest::addRow("a sale line's amount changed")
            << u"update hy_spxfmx set jine=jine+10000 where jine=30000000"_s
            << QStringList { u"lines\tnumber XF.+\tgoods lines adding up to 50\\.01, its journal"
                             " row says 50$"_s }
            << QStringList();
        QTest::addRow("a settled timing moved to another member")
            << u"update hy_jishi set hyid=(select hyid from hy_hy where bianhao='K002')"
               " where jiesuan=1"_s
            << QStringList { u"lines\tnumber JSXF.+\ta settled timing of another member than"
                             " its journal row's"_s }
            << QStringList();
        // Only the purchase line is changed, so the finding names a JH number.
        QTest::addRow("an order line changed")
            << u"update hy_jintui set shu=shu+1000000 where lei='进货'"_s
            << QStringList { u"lines\tnumber JH.+"_s } << QStringList();
        // The text describes the voided recharge of 20 (200 + 20 gives the 220 quoted) but carries
        // no number.
        QTest::addRow("a queued message for a voided operation")
            << u"insert into duanxin.fslb (yhid,hao,neirong,shenhe) select userid,dianhua,"
               "'尊敬的王小明,您于2026-03-01 09:59:58在本店充值20元,卡内余额220元',1 from hy_hy"_s
               + k001
            << QStringList { u"queue\tmessage \\d+"_s } << QStringList();
        // CZ9 is a recharge number for an operation that has no journal row.
        QTest::addRow("a notice of an operation voided without it")
            << u"insert into duanxin.fslb (yhid,hao,neirong,shenhe,bianhao)"
               " select userid,dianhua,'充值',1,'CZ9' from hy_hy"_s + k001
            << QStringList { u"queue\tmessage \\d+"_s } << QStringList();
        // The redemption notice's key is pointed at a redemption that does not exist.
        QTest::addRow("a notice of a deleted redemption")
            << u"update duanxin.fslb set bianhao='DH#999999' where bianhao like 'DH#%'"_s
            << QStringList { u"queue\tmessage \\d+"_s } << QStringList();
        // What a delete refuses while rows name it, deleted under them.
        const auto orphan = [](const QString &owner, const QStringList &rows) {
            QStringList expected;
            for (const QString &r : rows)
                expected << u"orphan\t"_s + owner + u" id \\d+\tgone, named by "_s + r + u": "_s;
            return expected;
        };
        // K001 is named by journal rows, by its redemptions, by the timings, and by the goods
        // lines of its sales.
        QTest::addRow("a member with journal rows, redemptions and timings")
            << u"delete from hy_hy"_s + k001
            << orphan(u"member"_s, { u"journal rows"_s, u"redemptions"_s, u"timings"_s,
                                     u"goods lines"_s })
            << QStringList();
        // Read past the account's last card as well.
        QTest::addRow("the last member, with journal rows")
            << u"delete from hy_hy where bianhao='K002'"_s
            << orphan(u"member"_s, { u"journal rows"_s, u"goods lines"_s }) << QStringList();
        // Rice is named by sale lines, movements, order lines, stock rows of both kinds, and
        // K002's counted rule.
        QTest::addRow("goods with movements, order lines, stock and a counted card")
            << u"delete from hy_shangpin where ming='大米'"_s
            << orphan(u"goods"_s, { u"goods lines"_s, u"stock movements"_s, u"order lines"_s,
                                    u"stock rows"_s, u"store stock rows"_s,
                                    u"counted card rules"_s })
            << QStringList();
        QTest::addRow("a timed service with timings")
            << u"delete from hy_shangpin where ming='台球'"_s
            << orphan(u"goods"_s, { u"timings"_s, u"goods lines"_s }) << QStringList();
        // This removes the stores that stock movements name; all of the fixture's postings run in
        // the one store did.
        QTest::addRow("a store with movements, journal rows and employees")
            << u"delete from hy_dian where did in (select did from hy_kucunmx)"_s
            << orphan(u"store"_s, { u"journal rows"_s, u"stock movements"_s, u"order lines"_s,
                                    u"store stock rows"_s, u"employees"_s })
            << QStringList();
        // The clerk also took the orders, which name an employee who may go.
        QTest::addRow("an employee with sales, timings and a member")
            << u"delete from hy_yuangong where bianhao='007'"_s
            << orphan(u"employee"_s, { u"journal rows"_s, u"members"_s, u"timings"_s })
            << QStringList();
        // The operator also made the redemptions, which may outlive their operator.
        QTest::addRow("the operator of recharges")
            << u"delete from hy_yuangong where ygid in (select ygid from hy_caiwumx where lei='充值')"_s
            << orphan(u"employee"_s, { u"journal rows"_s }) << QStringList();
        QTest::addRow("a card type with members")
            << u"delete from hy_hylei where lid=(select lid from hy_hy"_s + k001 + u')'
            << orphan(u"card type"_s, { u"members"_s }) << QStringList();
        QTest::addRow("a goods category with goods")
            << u"delete from hy_splei where lei='粮油'"_s
            << orphan(u"goods category"_s, { u"goods"_s }) << QStringList();
        // Each queued CZ notice is copied. The single standing recharge's notice is then queued
        // twice.
        QTest::addRow("a notice queued twice")
            << u"insert into duanxin.fslb (yhid,hao,neirong,shenhe,bianhao) select yhid,hao,"
               "neirong,shenhe,bianhao from duanxin.fslb where bianhao like 'CZ%'"_s
            << QStringList { u"queue\tnotice CZ.+\tqueued 2 times"_s } << QStringList();
        // jifen2 is the 3 points of the standing redemption. Raising jifen3 breaks how it follows
        // from jifen1.
        QTest::addRow("a redemption leaving more than it should")
            << u"update hy_hyjifencl set jifen3=jifen3+1000000"_s
            << QStringList { u"redemption\tredemption \\d+\tjifen1 \\d+ less jifen2 3, jifen3 "_s }
            << QStringList();
        // This confines the totals statements to the first account, found through K001's userid.
        const QString account = u" where userid=(select userid from hy_hy"_s + k001 + u')';
        QTest::addRow("the kept totals of a kind off")
            << u"update hy_caiwuhz set jine=jine+10000"_s + account + u" and lei='充值'"_s
            << QStringList { u"totals\tkind 充值\tkept jine .+, journal says .+"_s }
            << QStringList();
        // A totals row for a kind with no journal rows gives kept counts of 1 against the
        // journal's 0.
        QTest::addRow("kept totals of a kind without rows")
            << u"insert into hy_caiwuhz (userid,lei,jine,mingxi,shu) select userid,'退货',0,0,1"
               " from hy_hy"_s + k001
            << QStringList { u"totals\tkind 退货\tkept jine 0 mingxi 0 rows 1, journal says "
                             "jine 0 mingxi 0 rows 0"_s }
            << QStringList();
        // One day's of the recharges: the last.
        const QString day = account + u" and lei='充值' and cwmxid2=(select max(cwmxid2) from"
                                      " hy_caiwurhz"_s + account + u" and lei='充值')"_s;
        QTest::addRow("the kept totals of a day off")
            << u"update hy_caiwurhz set shu=shu+1"_s + day
            << QStringList { u"totals\tday \\S+ kind 充值 store \\d+ operator \\d+\tkept jine .+ rows \\d+,"
                             " journal says .+"_s }
            << QStringList();
        // Setting the last key one below the first leaves the day's range short of its own rows.
        QTest::addRow("the kept keys of a day within its rows'")
            << u"update hy_caiwurhz set cwmxid2=cwmxid1-1"_s + day
            << QStringList { u"totals\tday \\S+ kind 充值 store \\d+ operator \\d+\tkept keys"
                             " \\d+-\\d+, journal says \\d+-\\d+"_s }
            << QStringList();
        // The timing list narrows a period by its days' kept keys: a timing beyond them is left
        // out of it. The fixture's first and last timings stand, both on one day.
        const QString timingDay = u"timing days\tday 2026-03-01\t"_s;
        // In this pattern and the next, group 2 and its backreference require the single timing
        // left outside to be reported as a one-key range such as 5-5.
        QTest::addRow("a day's first kept key past its first timing")
            << u"update hy_jishirq set jsid1=jsid1+1"_s
            << QStringList { timingDay + u"kept keys (\\d+)-\\d+, timings outside them: 1,"
                                         " keys (\\d+)-\\2$"_s }
            << QStringList();
        QTest::addRow("a day's last kept key before its last timing")
            << u"update hy_jishirq set jsid2=jsid2-1"_s
            << QStringList { timingDay + u"kept keys \\d+-(\\d+), timings outside them: 1,"
                                         " keys (\\d+)-\\2$"_s }
            << QStringList();
        // With the day rows gone, both timings that stand fall outside: the settled kept one and
        // the one left open.
        QTest::addRow("a day's kept keys gone")
            << u"delete from hy_jishirq"_s
            << QStringList { timingDay + u"no kept keys, timings outside them: 2, keys \\d+-\\d+$"_s }
            << QStringList();
        // Only the second account is damaged, so the first must report nothing.
        QTest::addRow("another account's card")
            << u"update hy_hy set yufu=yufu+10000 where bianhao='K101'"_s << QStringList()
            << QStringList { u"balance\tmember K101"_s };
    }

    // Baselines for both accounts are taken before the damage, so each check compares the damaged
    // rows with what the fixture posted.
    void damageIsFound()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, otherExpected);
        Fixture f;
        // The second account's baseline holds K101's opening 100. Without it, only the damage
        // could explain a change.
        const proof::Baseline baseline = proof::takeBaseline(f.conn, f.userid);
        const proof::Baseline otherBaseline = proof::takeBaseline(f.conn, f.other);
        f.damage(statement);

        compareFindings(proof::checkAccount(f.conn, f.userid, baseline), expected);
        // Every card here has its journal and every store stock its movements: a baseline
        // taken before changes nothing.
        QCOMPARE(describe(proof::checkAccount(f.conn, f.userid)),
                 describe(proof::checkAccount(f.conn, f.userid, baseline)));
        // The second account is checked on its own. Damage to the first must not show here, and
        // damage to K101 must not show there.
        compareFindings(proof::checkAccount(f.conn, f.other, otherBaseline), otherExpected);
    }

    // A notice queues its member's phone trimmed, a group send as the member keeps it: a message
    // without a key reaches an old member whose phone was kept with spaces either way, and is
    // tied to the member's operations.
    void unkeyedMessageToAPhoneKeptWithSpaces()
    {
        Fixture f;
        // Only K001's stored phone gains spaces; the queued notices keep the trimmed form.
        f.damage(u"update hy_hy set dianhua=' 13800000001 ' where bianhao='K001'"_s);
        // The recharge time is read in the same text form the messages carry, so a message naming
        // it can be tied to that recharge.
        const QString recharged
            = f.conn
                  .GetRecordset(db::Sql("select ") + db::Sql::text120(db::Sql("shijian"))
                                + db::Sql(" as t from hy_caiwumx where bianhao=?", { f.told.first() }))
                  .text(u"t");
        QVERIFY(!recharged.isEmpty());
        // Both phone forms get one message naming the recharge time and one naming a time of no
        // operation. Both forms reach K001.
        for (const QString &phone : { u"13800000001"_s, u" 13800000001 "_s }) {
            for (const QString &at : { recharged, u"1999-12-31 23:59:59"_s }) {
                f.conn.Insert(u"duanxin.fslb"_s, { { "yhid", f.userid },
                                                  { "hao", phone },
                                                  { "neirong", u"您于"_s + at + u"充值"_s },
                                                  { "shenhe", 1 } });
            }
        }
        const QString untied = u"queue\tmessage \\d+\tto member K001 names 1999-12-31 23:59:59,"
                               " a time of none of the member's operations"_s;
        const QList<proof::Finding> findings = proof::checkAccount(f.conn, f.userid);
        compareFindings(findings, { untied });
        // Exactly the two messages naming 1999-12-31 are untied. Both match the one pattern, which
        // is why the count is checked too.
        QCOMPARE(findings.size(), 2);
    }

    // A message without a key that names a time is a notice when one member is told of it, and
    // must then name one of the member's operations; a group send tells every member of the same
    // time, each by name, and is no notice. {T} stands for the time of K001's recharge, moved
    // to a second none of the other postings share.
    void unkeyedMessagesByWhomTheyReach_data()
    {
        QTest::addColumn<QStringList>("messages"); // phone, tab, text
        QTest::addColumn<QStringList>("expected");
        const QStringList event { u"13800000001\t尊敬的王小明,店庆活动时间 2026-12-20 10:00:00 开始"_s,
                                  u"13800000002\t尊敬的李四,店庆活动时间 2026-12-20 10:00:00 开始"_s };
        const QString leftBehind = u"13800000001\t您于1999-12-31 23:59:59充值"_s;
        // Both members are named and told the same time, which makes it a group send, so no notice
        // rule applies.
        QTest::addRow("a group send naming an event's time") << event << QStringList();
        QTest::addRow("a notice left behind beside a group send")
            << (QStringList(event) << leftBehind)
            << QStringList { u"queue\tmessage \\d+\tto member K001 names 1999-12-31 23:59:59,"_s };
        // K001 was told of its own recharge, which is fine. K002 has no operation at that second.
        QTest::addRow("one member's time named to another member too")
            << QStringList { u"13800000001\t您于{T}充值"_s, u"13800000002\t您于{T}充值"_s }
            << QStringList { u"queue\tmessage \\d+\tto member K002 names "_s };
    }
    void unkeyedMessagesByWhomTheyReach()
    {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, expected);
        Fixture f;
        // The standing recharge is moved to this time so that {T} matches it alone.
        const QString recharged = u"2026-02-27 08:00:00"_s;
        f.conn.ExecuteSql(db::Sql("update hy_caiwumx set shijian=? where bianhao=?",
                                  { recharged, f.told.first() }));
        for (const QString &m : std::as_const(messages)) {
            const QStringList parts = m.split(u'\t');
            f.conn.Insert(u"duanxin.fslb"_s,
                          { { "yhid", f.userid },
                            { "hao", parts.at(0) },
                            { "neirong", QString(parts.at(1)).replace(u"{T}"_s, recharged) },
                            { "shenhe", 1 } });
        }
        const QList<proof::Finding> findings = proof::checkAccount(f.conn, f.userid);
        compareFindings(findings, expected);
        // The count is compared because one pattern could otherwise cover several findings.
        QCOMPARE(findings.size(), expected.size());
    }

    // Figures written without postings count as their own openings, unless a posting has since
    // moved them or a baseline fixes them.
    void openingsWithoutBaseline()
    {
        Fixture f;
        // An old member entered with her own figures, and stock counted in the goods dialog:
        // their own openings, until a posting moves them.
        f.damage(u"update hy_hy set yufu=500000000,jifen=7000000 where bianhao='K101'"_s);
        f.damage(u"update hy_ckkucun set ckkucun=ckkucun+3000000"_s);
        // Raising the total by the same 3 as the store figure keeps the two in step. Unlike the
        // single-table damage row, only the movements rule fires, because rice has postings that
        // the store figure no longer follows.
        f.damage(u"update hy_kucun set kucun=kucun+3000000"_s);
        QCOMPARE(describe(proof::checkAccount(f.conn, f.other)), QStringList());
        compareFindings(proof::checkAccount(f.conn, f.userid),
                        { u"movements\tgoods 大米 in store .+"_s });
        // Against a baseline, the baseline's openings stand.
        const proof::Baseline baseline = proof::takeBaseline(f.conn, f.userid);
        QCOMPARE(describe(proof::checkAccount(f.conn, f.userid, baseline)), QStringList());
    }

    // Each row gives a number, its kind's name and the counter it should yield, or -1 when it does
    // not fit that kind's form.
    void issuedCounter_data()
    {
        QTest::addColumn<QString>("lei");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("counter");
        // Reading it as XF, then operator 1, then 20261214, then 007 gives counter 7.
        QTest::addRow("operator's id") << u"消费"_s << u"XF120261214007"_s << 7;
        // A four-digit operator 1234 and a five-digit counter give 12345.
        QTest::addRow("long id, long counter") << u"消费"_s << u"XF12342026121412345"_s << 12345;
        QTest::addRow("top-up without id") << u"充值"_s << u"CZ20261214002"_s << 2;
        QTest::addRow("order") << u"进货"_s << u"JH20261214015"_s << 15;
        // Purchase numbers carry no operator, so a digit before the date makes the number fit no
        // form.
        QTest::addRow("order with digits before the date") << u"进货"_s << u"JH120261214015"_s << -1;
        // The sale form must not accept a timed sale's JSXF prefix.
        QTest::addRow("timed sale, not a sale") << u"消费"_s << u"JSXF120261214007"_s << -1;
        QTest::addRow("no date") << u"消费"_s << u"XF1abc"_s << -1;
    }

    void issuedCounter()
    {
        QFETCH(QString, lei);
        QFETCH(QString, number);
        QFETCH(int, counter);
        // Only the kind whose lei matches the row is checked, so each row tests one kind.
        for (const documents::DocumentKind *kind :
             { &cashdesk::kinds::Sale, &cashdesk::kinds::Recharge, &goods::kinds::Purchase }) {
            if (kind->lei == lei)
                QCOMPARE(proof::issuedCounter(*kind, number), counter);
        }
    }

    // The tool exits 0 with no findings, 1 with findings, and 2 when the data cannot be read. The
    // damaged-file rows apply only to the embedded back end.
    void checkExitCodes_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("clean") << QString() << 0;
        QTest::addRow("broken") << u"update hy_hy set yufu=yufu+10000 where bianhao='K001'"_s << 1;
        QTest::addRow("damaged file") << u"page"_s << 2;
        QTest::addRow("half-copied file") << u"half"_s << 2;
    }

    void checkExitCodes()
    {
        QFETCH(QString, damage);
        QFETCH(int, exitCode);
        Fixture f;
        // The embedded back end is addressed by its data folder and the server one by its database
        // setting. File damage only makes sense for the embedded file.
        const bool embedded = f.service.backend() == db::Backend::Sqlite;
        const QString file = f.conn.config().embeddedFile();
        if (damage.startsWith(u"update"))
            f.damage(damage);
        // The connection is closed before the file is damaged or the tool is run, so the tool
        // reads what is on disk.
        f.conn.close();
        if (damage == u"page") {
            if (!embedded)
                QSKIP("a damaged file is the embedded back end's");
            QVERIFY(test::damageTablePage(file, u"hy_caiwumx"_s));
        } else if (damage == u"half") {
            if (!embedded)
                QSKIP("a half-copied file is the embedded back end's");
            QFile copy(file);
            // This cuts the file to half its size.
            QVERIFY(copy.resize(copy.size() / 2));
        }

        QProcess check;
        // TAVELRO_CHECK is a macro the test takes as the tool's path.
        check.setProgram(QStringLiteral(TAVELRO_CHECK));
        check.setArguments(embedded ? QStringList { u"--home"_s, f.service.dataRoot() }
                                    : QStringList { u"--database"_s, f.service.databaseSetting() });
        // Only the fixture's own account is checked.
        check.setArguments(check.arguments() << u"--account"_s << QString::number(f.userid));
        check.start();
        // The run is given two minutes.
        QVERIFY(check.waitForFinished(120000));
        const QString out = QString::fromUtf8(check.readAllStandardOutput());
        const QString err = QString::fromUtf8(check.readAllStandardError());
        QCOMPARE(check.exitCode(), exitCode);
        // K001's balance finding is the one the broken row causes, and it must lead the output.
        if (exitCode == 1)
            QVERIFY2(out.startsWith(u"balance\tmember K001\tyufu "_s), qPrintable(out));
        // An unreadable file must be named in the error output.
        if (exitCode == 2)
            QVERIFY2(err.contains(file), qPrintable(err));
        if (exitCode == 0)
            QCOMPARE(out, QString());
    }
};

// The tests run without a GUI, since they need only the database and a child process.
QTEST_GUILESS_MAIN(TestInvariants)
#include "tst_invariants.moc"
