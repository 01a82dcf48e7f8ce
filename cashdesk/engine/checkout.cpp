/*
 * Posts and reverses card charges at the cash desk. It refuses bad top-ups, writes journal rows,
 * and moves a member's balance (yufu), spending (xiaofei) and points (jifen). postTopUp only
 * writes the recharge row. chargeCard writes the charge row and applies the top-up and the charge
 * to the member in one update. giveBackCharge undoes a charge by its number and kind, then tells
 * listeners on the members topic.
 */
#include "checkout.h"
#include "kinds.h"

#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "members/engine/cardchange.h"
#include "members/engine/cardtypes.h"
#include "members/engine/notices.h"
#include "members/engine/topics.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

std::optional<QString> topUpRefusal(const members::CardType &type, Decimal agreed)
{
    // A zero top-up is accepted on any card type. The card type is checked before the sign, so a
    // negative top-up on a card that does not pay in money gets the card-type refusal, not
    // kTopUpNegative.
    if (agreed.isZero())
        return std::nullopt;
    if (!members::paysInMoney(type))
        return type.jici ? kTopUpNotMoney : members::kRechargeNotStoredValue;
    if (agreed.isNegative())
        return kTopUpNegative;
    return std::nullopt;
}

QString postTopUp(db::Connection &conn, qint64 userid, const members::MemberOperation &operation,
                  Decimal topUp)
{
    // This entry does not touch hy_hy, so the member's balance only rises when chargeCard later
    // adds this topUp to yufu.
    documents::JournalEntry entry;
    entry.hyid = operation.hyid;
    entry.did = operation.did;
    entry.ygid = operation.ygid;
    entry.bianhao = documents::claimTopUpNumber(conn, userid, kinds::Recharge);
    entry.lei = kinds::Recharge.lei;
    entry.jine = entry.mingxi = topUp;
    entry.beizhu = documents::topUpRemark();
    entry.balanceChange = topUp;
    documents::writeJournal(conn, userid, entry);
    return entry.bianhao;
}

void chargeCard(db::Connection &conn, qint64 userid, const members::MemberOperation &operation,
                const Charge &charge, Decimal topUp)
{
    documents::JournalEntry entry;
    entry.hyid = operation.hyid;
    entry.did = operation.did;
    entry.ygid = charge.jingshou;
    entry.bianhao = charge.bianhao;
    entry.lei = charge.kind.lei;
    entry.jine = charge.jine;
    entry.mingxi = charge.mingxi;
    entry.beizhu = operation.beizhu;
    entry.balanceChange = charge.change;
    entry.pointsChange = charge.earned;
    documents::writeJournal(conn, userid, entry);
    // A single update applies topUp plus the charge's balance change. For example, a top-up of 100
    // and a change of -30 add 70 to yufu, while xiaofei grows by mingxi and jifen by the points
    // earned.
    conn.ExecuteSql(db::Sql("update hy_hy set yufu=yufu+?,xiaofei=xiaofei+?,jifen=jifen+?"
                            " where hyid=? and userid=?",
                            { QVariant::fromValue(topUp + charge.change),
                              QVariant::fromValue(charge.mingxi),
                              QVariant::fromValue(charge.earned), operation.hyid, userid }));
    conn.announce(members::topics::Members);
}

bool giveBackCharge(db::Connection &conn, qint64 userid, const documents::DocumentKind &kind,
                    const QString &bianhao,
                    const std::function<bool(const members::CardType &)> &debitsNow)
{
    // The matching rows are locked for update and read in cwmxid order, and the member comes from
    // the first row. When nothing matches, false is returned and nothing is changed.
    const db::Recordset charge = conn.GetRecordset(
        db::Sql("select hyid,mingxi,yufuzeng,jifenzeng from hy_caiwumx"
                " where bianhao=? and lei=? and userid=? order by cwmxid",
                { bianhao, kind.lei, userid })
        + db::Sql::forUpdate());
    if (charge.isEmpty())
        return false;
    const qint64 hyid = charge.integer(u"hyid");
    const db::Recordset member = members::lockMember(conn, userid, hyid);
    if (!member.isEmpty()) {
        const Decimal base = charge.decimal(u"mingxi");
        Decimal balance, points;
        // When the row recorded its own balance and points changes, those are negated. For
        // example, yufuzeng -50 and jifenzeng 5 give +50 to yufu and -5 to jifen. Otherwise they
        // are recomputed from the member's current card type through debitsNow.
        if (!charge.isNull(u"yufuzeng")) {
            balance = -charge.decimal(u"yufuzeng");
            points = -charge.decimal(u"jifenzeng");
        } else if (const std::optional<members::CardType> type
                   = members::loadCardType(conn, userid, member.integer(u"lid"))) {
            if (debitsNow(*type))
                balance = base;
            points = -Decimal::fromInt(members::pointsEarned(*type, base));
        }
        conn.ExecuteSql(db::Sql("update hy_hy set yufu=yufu+?,xiaofei=xiaofei-?,jifen=jifen+?"
                                " where hyid=? and userid=?",
                                { QVariant::fromValue(balance), QVariant::fromValue(base),
                                  QVariant::fromValue(points), hyid, userid }));
        conn.announce(members::topics::Members);
    }
    // The journal and the notice are removed even when no member row is found.
    documents::deleteJournal(conn, userid, bianhao);
    members::withdrawNotice(conn, userid, bianhao);
    return true;
}

} // namespace tavelro::cashdesk
