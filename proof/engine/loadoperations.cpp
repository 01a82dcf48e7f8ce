/*
 * Simulates one workstation working one account, picking operations at random by weight and
 * running each through the engine calls a posting dialog makes. The till reads the account once at
 * construction. A seeded generator makes the same seed repeat the same choices. The till also
 * holds one document number per posting kind, opened again right before each posting. Voids,
 * settlements and deletes pick among the latest eight rows of their table, so they meet the other
 * tills' fresh postings. Each operation returns its LoadOp with the engine's refusal text, empty
 * when the engine accepted; members issued here join the till's lists.
 */
#include "loadoperations.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/redemption.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/engine/timing.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/platform/clock.h"
#include "goods/engine/stockposting.h"
#include "members/engine/kinds.h"
#include "members/engine/membercards.h"
#include "members/engine/renewal.h"
#include "reports/engine/redemptions.h"

using namespace Qt::StringLiterals;

namespace tavelro::proof {

namespace {

// How often each operation comes, out of the sum: postings far more than voids, as at a counter.
constexpr int kWeights[kLoadOpCount] = {
    3, // issue
    6, // renewal
    12, // recharge
    16, // sale
    6, // timing start
    5, // timing settlement
    5, // redemption
    5, // purchase
    3, // return
    2, // void renewal
    2, // void recharge
    3, // void sale
    2, // void timing
    2, // void order
    2, // redemption delete
};

// Renders a Decimal as the plain text the request fields take.
QString text(Decimal d)
{
    return d.toPlainText();
}

// What every posting on a card names alike: the card as the dialog shows it, this till's store
// and its operator.
template<typename Request> Request operationOn(const LoadMember &m, const LoadAccount &a)
{
    // Fills the four fields every card request shares; each caller adds the rest.
    Request r;
    r.hyid = m.hyid;
    r.shownCard = m.bianhao;
    r.did = a.did;
    r.ygid = a.ygid;
    return r;
}

} // namespace

QString loadOpName(LoadOp op)
{
    static const char *const names[kLoadOpCount] = {
        "issue",       "renewal",     "recharge",     "sale",       "timing-start",
        "timing-settle", "redemption", "purchase",     "return",     "void-renewal",
        "void-recharge", "void-sale",  "void-timing",  "void-order", "redemption-delete",
    };
    // Indexed by the LoadOp's value, so this list follows the enum's order, as kWeights does.
    return QString::fromLatin1(names[int(op)]);
}

// The number each posting dialog shows, read again before each posting as a dialog opens.
struct LoadTill::Numbers
{
    // Each number is made for its kind with the administrator's id as text, the operator every
    // posting of this till names.
    explicit Numbers(const QString &ygid)
        : recharge(cashdesk::kinds::Recharge, ygid)
        , renewal(members::kinds::Renewal, ygid)
        , sale(cashdesk::kinds::Sale, ygid)
        , timing(cashdesk::kinds::TimedSale, ygid)
        , purchase(goods::kinds::Purchase, ygid)
        , giveBack(goods::kinds::Return, ygid)
    {
    }
    documents::DocumentNumber recharge;
    documents::DocumentNumber renewal;
    documents::DocumentNumber sale;
    documents::DocumentNumber timing;
    documents::DocumentNumber purchase;
    documents::DocumentNumber giveBack;
};

// m_numbers is built from m_account.ygid, so m_account must be initialised before it.
LoadTill::LoadTill(db::Connection &conn, qint64 userid, quint64 seed)
    : m_conn(conn)
    , m_account(readLoadAccount(conn, userid))
    , m_random(seed)
    , m_numbers(std::make_unique<Numbers>(QString::number(m_account.ygid)))
{
}

LoadTill::~LoadTill() = default;

// The weights sum to 74, so pick falls in 0..73 and the walk subtracts each weight until pick is
// smaller than the next one. For example, pick 20 loses 3 (issue) to become 17, then 6 (renewal)
// to become 11. Since 11 < 12, the operation is recharge.
LoadOutcome LoadTill::runNext()
{
    int total = 0;
    for (int w : kWeights)
        total += w;
    int pick = int(m_random.bounded(total));
    int op = 0;
    while (pick >= kWeights[op])
        pick -= kWeights[op++];
    return run(LoadOp(op));
}

LoadOutcome LoadTill::run(LoadOp op)
{
    // Each void is run on a recent number of its kind found by recentNumber. When there is none,
    // the outcome carries the engine's own no-such refusal, so an empty table reads like a number
    // already gone.
    switch (op) {
    case LoadOp::Issue:
        return issue();
    case LoadOp::Renewal:
        return renewal();
    case LoadOp::Recharge:
        return recharge();
    case LoadOp::Sale:
        return sale();
    case LoadOp::TimingStart:
        return timingStart();
    case LoadOp::TimingSettle:
        return timingSettle();
    case LoadOp::Redemption:
        return redemption();
    case LoadOp::Purchase:
        return order(true);
    case LoadOp::Return:
        return order(false);
    case LoadOp::VoidRenewal: {
        const QString number = recentNumber("续卡");
        return { op,
                 number.isEmpty() ? members::kNoSuchRenewal
                                  : members::voidRenewal(m_conn, m_account.userid, number)
                                            .value_or(QString()) };
    }
    case LoadOp::VoidRecharge: {
        const QString number = recentNumber("充值");
        return { op,
                 number.isEmpty() ? cashdesk::kNoSuchRecharge
                                  : cashdesk::voidRecharge(m_conn, m_account.userid, number)
                                            .value_or(QString()) };
    }
    case LoadOp::VoidSale: {
        const QString number = recentNumber("消费");
        return { op,
                 number.isEmpty()
                         ? cashdesk::kNoSuchSale
                         : cashdesk::voidSale(m_conn, m_account.userid, number).value_or(QString()) };
    }
    case LoadOp::VoidTiming: {
        const QString number = recentNumber("hy_jishi");
        return { op,
                 number.isEmpty() ? cashdesk::kNoSuchTiming
                                  : cashdesk::voidTiming(m_conn, m_account.userid, number)
                                            .value_or(QString()) };
    }
    case LoadOp::VoidOrder:
        return voidOrder();
    case LoadOp::RedemptionDelete:
        return redemptionDelete();
    }
    // Reached only for a value outside LoadOp.
    return { op, u"unknown operation"_s };
}

const LoadMember &LoadTill::anyOf(const QList<LoadMember> &members)
{
    // Draws a uniform index, which advances the generator; the list must not be empty.
    return members.at(qsizetype(m_random.bounded(quint32(members.size()))));
}

QString LoadTill::recentNumber(const char *lei)
{
    // lei is either a journal kind, compared with hy_caiwumx.lei, or one of the table names
    // hy_jishi and hy_kucunmx, which pick their own query.
    const QString kind = QString::fromUtf8(lei);
    // Each table keeps its numbers its own way; the latest few make voids meet the postings of
    // the other tills while they are still being worked on. They stand for the number a cashier
    // brings to the void and are read back from an index in their order, one plan for every
    // account: read by key, so the connection's planning stays as the posting's reads before its
    // transaction want it.
    const db::Sql select = kind == u"hy_jishi"
        ? db::Sql("select bianhao from hy_jishi where userid=? order by jsid desc limit 8",
                  { m_account.userid })
        : kind == u"hy_kucunmx"
        ? db::Sql("select bianhao from hy_kucunmx where userid=? and lei in (?,?)"
                  " order by kcmxid desc limit 8",
                  { m_account.userid, goods::kinds::Purchase.lei, goods::kinds::Return.lei })
        : db::Sql("select bianhao from hy_caiwumx where userid=? and lei=?"
                  " order by cwmxid desc limit 8",
                  { m_account.userid, kind });
    QStringList numbers;
    for (db::Recordset r = m_conn.GetRecordset(select + db::Sql::byKey()); !r.atEnd(); r.next())
        numbers << r.text(u"bianhao");
    // Drawn even when there is nothing, so the choices that follow stay those of the seed.
    const quint32 pick = m_random.bounded(8u);
    // The draw is taken modulo the count found: with 3 numbers, pick 7 gives index 1.
    return numbers.isEmpty() ? QString() : numbers.at(pick % numbers.size());
}

LoadOutcome LoadTill::issue()
{
    // A coin flip picks the card type. The card number and phone are random, so a clash can be
    // refused, and a refused card is reported but joins no list.
    const bool stored = m_random.bounded(2u) == 0;
    members::MemberCardForm card;
    card.bianhao = u"N"_s + QString::number(m_random.bounded(100000000u));
    card.typeName = stored ? u"储值卡"_s : u"计次卡"_s;
    card.ming = u"新会员"_s;
    card.dianhua = u"18"_s + QStringLiteral("%1").arg(m_random.bounded(1000000000u), 9, 10,
                                                        QLatin1Char('0'));
    const members::MemberCardResult r = members::addMemberCard(m_conn, m_account.userid, card);
    if (r.ok())
        (stored ? m_account.storedValue : m_account.counted) << LoadMember { r.hyid, card.bianhao };
    return { LoadOp::Issue, r.refusal };
}

LoadOutcome LoadTill::renewal()
{
    // Renewals are drawn only from counted members, at a fixed amount of 100.
    const LoadMember &m = anyOf(m_account.counted);
    auto request = operationOn<members::RenewalRequest>(m, m_account);
    request.amount = Decimal::fromInt(100);
    // Opened anew before each posting, so the number reflects the counter as other tills have left
    // it.
    m_numbers->renewal.open(m_conn, m_account.userid);
    const members::RenewalResult r
        = members::postRenewal(m_conn, m_account.userid, m_numbers->renewal, request);
    return { LoadOp::Renewal, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::recharge()
{
    const LoadMember &m = anyOf(m_account.storedValue);
    auto request = operationOn<cashdesk::RechargeRequest>(m, m_account);
    // Cash and amount are equal, drawn from 1 to 200.
    request.cash = request.amount = Decimal::fromInt(1 + m_random.bounded(200));
    m_numbers->recharge.open(m_conn, m_account.userid);
    const cashdesk::RechargeResult r
        = cashdesk::postRecharge(m_conn, m_account.userid, m_numbers->recharge, request);
    return { LoadOp::Recharge, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::sale()
{
    // One sale in three goes to a counted card, which buys only the service.
    const bool counted = m_random.bounded(3u) == 0;
    const LoadMember &m = anyOf(counted ? m_account.counted : m_account.storedValue);
    auto request = operationOn<cashdesk::SaleRequest>(m, m_account);
    request.jingshou = m_account.clerk;
    // Each line's amount is quantity times price; for example, 2 bags at 7 come to 14.
    const auto line = [](int row, qint64 spid, const QString &name, qint64 shu, qint64 jia) {
        return cashdesk::SaleLine { QString::number(row), spid, name, QString::number(shu),
                                    QString::number(jia), u"100"_s, QString::number(shu * jia) };
    };
    // Drawn on every sale before the branch, so the draws that follow keep their places.
    const qint64 uses = 1 + m_random.bounded(3);
    if (counted) {
        request.lines = { line(1, m_account.service, u"剪发"_s, uses, 5) };
    } else {
        // A stored-value sale of 2 bags plus one service comes to 14 + 5 = 19; with the returned
        // bag line of -1 × 7 it comes to 12.
        request.lines = { line(1, m_account.kept, u"大米"_s, uses, 7),
                          line(2, m_account.service, u"剪发"_s, 1, 5) };
        // Now and then goods brought back over the desk: their stock goes up again.
        if (m_random.bounded(5u) == 0)
            request.lines << line(3, m_account.kept, u"大米"_s, -1, 7);
    }
    // A missing confirmation ends the sale as kNoMember without posting anything.
    const std::optional<cashdesk::Confirmation> c
        = cashdesk::confirmation(m_conn, m_account.userid, m.hyid,
                                 cashdesk::saleTotals(request.lines), Decimal::fromInt(100));
    if (!c)
        return { LoadOp::Sale, members::kNoMember };
    // The operator agrees to top up what the card lacks, as the confirmation offers.
    if (!counted)
        request.topUp = c->shortfall();
    m_numbers->sale.open(m_conn, m_account.userid);
    const cashdesk::SaleResult r
        = cashdesk::postSale(m_conn, m_account.userid, m_numbers->sale, request,
                             m_account.notifySale);
    return { LoadOp::Sale, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::timingStart()
{
    // Starts on a stored-value member, covering 1 to 4 hours that end now. The amount comes from
    // timingAmount at 12.5 an hour, so it agrees with what settlement reads back.
    const LoadMember &m = anyOf(m_account.storedValue);
    auto request = operationOn<cashdesk::TimingRequest>(m, m_account);
    request.jingshou = m_account.clerk;
    request.spid = m_account.timed;
    request.unit = cashdesk::TimingUnit::Hour;
    const int hours = 1 + int(m_random.bounded(4u));
    request.to = platform::now();
    request.from = request.to.addSecs(-3600 * hours);
    request.jia = u"12.5"_s;
    request.jine = text(cashdesk::timingAmount(*Decimal::parse(u"12.5"), hours));
    m_numbers->timing.open(m_conn, m_account.userid);
    const cashdesk::TimingResult r
        = cashdesk::startTiming(m_conn, m_account.userid, m_numbers->timing, request);
    return { LoadOp::TimingStart, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::timingSettle()
{
    QStringList open;
    for (db::Recordset r
         = m_conn.GetRecordset(db::Sql("select bianhao from hy_jishi where userid=? and jiesuan=0"
                                       " order by jsid desc limit 8",
                                       { m_account.userid })
                               + db::Sql::byKey()); // see recentNumber()
         !r.atEnd(); r.next())
        open << r.text(u"bianhao");
    // Drawn before the empty check, as in recentNumber, to keep the seed's sequence.
    const quint32 pick = m_random.bounded(8u);
    if (open.isEmpty())
        return { LoadOp::TimingSettle, cashdesk::kNoSuchTiming };
    const QString bianhao = open.at(pick % open.size());
    // Another till may void or settle the timing between the list and this load. A missing one
    // ends as kNoSuchTiming, and a settled one ends as the engine's refusal.
    const std::optional<cashdesk::StoredTiming> t
        = cashdesk::loadTiming(m_conn, m_account.userid, bianhao);
    if (!t)
        return { LoadOp::TimingSettle, cashdesk::kNoSuchTiming };
    // The request repeats the stored timing's member, employee, goods, unit, times, price and
    // amount, so settlement charges what was started.
    cashdesk::SettleRequest request;
    request.hyid = t->member.hyid;
    request.shownCard = t->member.kahao;
    request.did = m_account.did;
    request.ygid = m_account.ygid;
    request.jingshou = t->ygid;
    request.spid = t->goods.spid;
    request.unit = t->goods.unit;
    request.from = t->start;
    request.to = t->end;
    request.jia = text(t->jia);
    request.jine = text(t->jine);
    // The confirmation is asked for timingCount units at the stored amount.
    const int count = cashdesk::timingCount(request.unit, request.from, request.to);
    const std::optional<cashdesk::Confirmation> c = cashdesk::confirmation(
            m_conn, m_account.userid, request.hyid,
            { Decimal::fromInt(count), t->jine, t->jine }, Decimal::fromInt(100));
    if (!c)
        return { LoadOp::TimingSettle, members::kNoMember };
    // Only a member of a chongzhi type gets the shortfall topped up.
    if (t->member.chongzhi)
        request.topUp = c->shortfall();
    const cashdesk::TimingResult r
        = cashdesk::settleTiming(m_conn, m_account.userid, bianhao, request,
                                 m_account.notifyTiming);
    return { LoadOp::TimingSettle, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::redemption()
{
    const LoadMember &m = anyOf(m_account.storedValue);
    auto request = operationOn<cashdesk::RedemptionRequest>(m, m_account);
    // The gift is one of two names and the points run from 1 to 5. A member with too few points
    // yields the engine's refusal as the outcome.
    request.wupin = m_random.bounded(2u) ? u"毛巾"_s : u"水杯"_s;
    request.points = Decimal::fromInt(1 + m_random.bounded(5));
    const cashdesk::RedemptionResult r
        = cashdesk::postRedemption(m_conn, m_account.userid, request);
    return { LoadOp::Redemption, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::order(bool purchase)
{
    goods::OrderRequest request;
    request.kind = purchase ? goods::OrderKind::Jinhuo : goods::OrderKind::Tuihuo;
    request.did = m_account.did;
    request.ygid = m_account.clerk;
    // The order has two lines of kept goods at 6: a whole 1 to 20 bags, and half a bag for 3. The
    // stock thus moves by shu + 0.5.
    const qint64 shu = 1 + m_random.bounded(20);
    request.lines = { { u"1"_s, m_account.kept, u"大米"_s, QString::number(shu), u"6"_s,
                        QString::number(shu * 6) },
                      { u"2"_s, m_account.kept, u"大米"_s, u"0.5"_s, u"6"_s, u"3"_s } };
    documents::DocumentNumber &doc = purchase ? m_numbers->purchase : m_numbers->giveBack;
    doc.open(m_conn, m_account.userid);
    const goods::OrderResult r = goods::postOrder(m_conn, m_account.userid, doc, request);
    return { purchase ? LoadOp::Purchase : LoadOp::Return, r.refusal.value_or(QString()) };
}

LoadOutcome LoadTill::voidOrder()
{
    const QString number = recentNumber("hy_kucunmx");
    if (number.isEmpty())
        return { LoadOp::VoidOrder, goods::kNoOrderLines };
    // The kind follows the number's prefix: a Return prefix means Tuihuo, and anything else read
    // from these movements is a purchase.
    const goods::OrderKind kind = number.startsWith(goods::kinds::Return.prefix)
        ? goods::OrderKind::Tuihuo
        : goods::OrderKind::Jinhuo;
    return { LoadOp::VoidOrder,
             goods::voidOrder(m_conn, m_account.userid, kind, number).value_or(QString()) };
}

LoadOutcome LoadTill::redemptionDelete()
{
    QList<qint64> ids;
    for (db::Recordset r
         = m_conn.GetRecordset(db::Sql("select hyclid from hy_hyjifencl where userid=?"
                                       " order by hyclid desc limit 8",
                                       { m_account.userid })
                               + db::Sql::byKey()); // see recentNumber()
         !r.atEnd(); r.next())
        ids << r.integer(u"hyclid");
    // Drawn before the empty check, as in recentNumber, to keep the seed's sequence.
    const quint32 pick = m_random.bounded(8u);
    // What the report's delete answers when another workstation deleted it first.
    static const QString gone = u"该兑换明细已删除"_s;
    if (ids.isEmpty())
        return { LoadOp::RedemptionDelete, gone };
    // A false answer from deleteRedemption is reported with the same text as an empty list, so a
    // row deleted first by another till counts as gone.
    return { LoadOp::RedemptionDelete,
             reports::deleteRedemption(m_conn, m_account.userid, ids.at(pick % ids.size()))
                     ? QString()
                     : gone };
}

} // namespace tavelro::proof
