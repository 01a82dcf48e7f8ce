/*
 * Posts a recharge on a member's card and takes one back. postRecharge runs inside db::runPosting:
 * MemberPosting locks the member, a fixed series of checks may refuse, and only then is the card
 * change computed, posted under a number claimed from doc, and committed together with its notice.
 * voidRecharge hands everything to voidMemberPosting, keyed by the same group and kind as the
 * posting.
 */
#include "recharge.h"
#include "kinds.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/clock.h"
#include "foundation/util/figures.h"
#include "members/engine/cardtypes.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

using namespace members;

namespace {

    // The group name given both to cardChange and to voidMemberPosting, so a recharge and its void
    // are read under the same group.
    const QString kGroup = u"chongzhi"_s;

} // namespace

RechargeResult postRecharge(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                            const RechargeRequest &request)
{
    return db::runPosting(conn, [&]() -> RechargeResult {
        RechargeResult result;
        auto refuse = [&](const QString &text) {
            result.refusal = text;
            return result;
        };
        MemberPosting posting(conn, userid);
        if (const std::optional<QString> refusal = posting.lockMember(request, kCardVoid))
            return refuse(*refusal);
        const db::Recordset &member = posting.member();
        const std::optional<CardType> type = loadCardType(conn, userid, member.integer(u"lid"));
        if (!type || !type->chongzhi)
            return refuse(kRechargeNotStoredValue);
        // Zero is tested before sign, so cash 0 with amount -5 gets the zero refusal, not the
        // negative one.
        if (request.cash.isZero() || request.amount.isZero())
            return refuse(kRechargeZero);
        if (request.cash.isNegative() || request.amount.isNegative())
            return refuse(kRechargeNegative);
        // Cash first, then amount; the first figure the money rule refuses decides the text.
        for (const Decimal money : { request.cash, request.amount }) {
            if (const FigureFault fault = checkFigure(money, figures::Money);
                fault != FigureFault::None)
                return refuse(figureFaultText(fault, figures::Money));
        }
        if (const std::optional<QString> refusal = rechargeRefusal(*type, request.cash))
            return refuse(*refusal);
        if (type->daoqi && !expiryAcceptable(request.expiry, platform::today()))
            return refuse(kExpiryNotAfterToday);

        // The balance returned is the locked row's yufu plus the change the posting applied, not
        // yufu plus the requested amount.
        const Decimal change = posting.cardChange(kGroup, *type, request.amount);
        result.bianhao = posting.postCardChange(doc, kinds::Recharge, request, request.cash,
                                                request.amount, change, *type, request.expiry);
        result.balance = member.decimal(u"yufu") + change;
        if (type->daoqi)
            result.expiry = request.expiry;

        ChongzhiNotice n;
        posting.address(n, result.bianhao, request, result.expiry);
        n.credited = request.amount.toPlainText();
        n.cash = request.cash.toPlainText();
        n.balance = result.balance.toPlainText();
        result.noticeError = posting.commit(n, result.notice);
        return result;
    });
}

std::optional<QString> voidRecharge(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    return voidMemberPosting(conn, userid, kGroup, kinds::Recharge, bianhao, kNoSuchRecharge,
                             kBalanceBelowRecharge);
}

} // namespace tavelro::cashdesk
