/*
 * Posts the renewal of a counted card and takes one back. postRenewal runs its checks inside
 * db::runPosting and leaves at the first refusal, naming the field to mend. Once every check
 * passes, MemberPosting works out the change of uses, writes it under the claimed number,
 * addresses the renewal notice and commits. voidRenewal hands the same group and kind to
 * voidMemberPosting, along with the renewal's own refusal texts.
 */
#include "renewal.h"
#include "cardchange.h"
#include "cardtypes.h"
#include "kinds.h"

#include "accounts/engine/options.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"
#include "foundation/util/figures.h"

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    // The posting's cardChange and the void both receive this group, so both work under the same
    // one.
    const QString kGroup = u"xuka"_s;

} // namespace

RenewalResult postRenewal(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                          const RenewalRequest &request)
{
    return db::runPosting(conn, [&]() -> RenewalResult {
        RenewalResult result;
        // Every refusal leaves through here. Each one comes before postCardChange, so a refused
        // renewal writes nothing and carries only its text and the field that gets the focus.
        auto refuse = [&](const QString &text, RenewalField field) {
            result.refusal = text;
            result.field = field;
            return result;
        };
        MemberPosting posting(conn, userid);
        // A missing member points at the card field. Any other lock refusal, such as a void card,
        // names no field.
        if (const std::optional<QString> refusal = posting.lockMember(request, kRenewalCardVoid))
            return refuse(*refusal, *refusal == kNoMember ? RenewalField::Card : RenewalField::None);
        const db::Recordset &member = posting.member();
        const std::optional<CardType> type = loadCardType(conn, userid, member.integer(u"lid"));
        if (!type)
            return refuse(kRenewalNotCounted, RenewalField::None);
        if (const std::optional<QString> refusal = renewalRefusal(*type))
            return refuse(*refusal, RenewalField::None);
        // The picker's date is checked against today only for a type with validity. Other types
        // skip the check.
        if (type->daoqi && !expiryAcceptable(request.expiry, platform::today()))
            return refuse(kExpiryNotAfterToday, RenewalField::Expiry);
        if (request.amount.isZero())
            return refuse(kRenewalZero, RenewalField::Amount);
        if (const FigureFault fault = checkFigure(request.amount, figures::Money);
            fault != FigureFault::None)
            return refuse(figureFaultText(fault, figures::Money), RenewalField::Amount);
        const CountedGoods *counted = type->firstCounted();
        if (!counted)
            return refuse(kRenewalNoCountedRow, RenewalField::None);

        // The change is what cardChange makes of the first counted row's uses for this card. The
        // remaining uses add it to the yufu read when the member was locked: with yufu 3 and a
        // change of 10, remaining is 13.
        const Decimal change = posting.cardChange(kGroup, *type, counted->shu);
        result.bianhao = posting.postCardChange(doc, kinds::Renewal, request, request.amount,
                                                counted->shu, change, *type, request.expiry);
        result.uses = counted->shu;
        result.remaining = member.decimal(u"yufu") + change;
        if (type->daoqi)
            result.expiry = request.expiry;

        XukaNotice n;
        posting.address(n, result.bianhao, request, result.expiry);
        n.hyid = request.hyid;
        n.cash = request.amount.toPlainText();
        // A notice that cannot be built or queued only fills noticeError. The result still carries
        // the renewal's number as posted.
        result.noticeError = posting.commit(n, result.notice);
        return result;
    });
}

std::optional<QString> voidRenewal(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    return voidMemberPosting(conn, userid, kGroup, kinds::Renewal, bianhao, kNoSuchRenewal,
                             kUsesBelowRenewal);
}

} // namespace tavelro::members
