#pragma once
// Points redeemed for a gift: the account's gift list, and the redemption that takes the points
// off a member's card.
//
// A redemption has no number and no journal row: it is one row of hy_hyjifencl (the points
// before, redeemed and left, the operator, the remark) and the member's points lowered by a
// conditional update that takes them only while the card still holds them, so two tills never
// spend the same points. The figures before and after come from the card as the posting finds
// it, not from what the dialog showed. Its notice is queued in the same transaction; a notice
// that cannot be built or queued leaves the redemption standing.
//
// A gift is known by its exact name within the account; naming a new one adds it to the list,
// also when the redemption is then refused (the dialog's check adds it before it checks the
// points). The list holds each name once, however many tills add it at the same moment.
//
// Database failures are thrown as DbError; nothing is written then.

#include "members/engine/memberposting.h"
#include "members/engine/notices.h"

#include "foundation/util/decimal.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::cashdesk {

// The refusals of OK, in the order they are checked; all under "提示信息" but the last, which
// goes under "报错信息".
inline const QString kRedeemNoGift = QStringLiteral("没有可兑换的物品!");
inline const QString kRedeemZero = QStringLiteral("兑换积分不能为0!");
inline const QString kRedeemNegative = QStringLiteral("兑换积分不能为负数!");
inline const QString kRedeemCardVoid = QStringLiteral("该会员卡已作废不能兑换!");
inline const QString kRedeemTooMany
    = QStringLiteral("错误:待处理(兑换)的积分超过了该会员所累计的积分!");

inline const QString kRedeemDone = QStringLiteral("积分兑换完成!");
inline const QString kGiftsCleared = QStringLiteral("兑换物品已清空!");

struct Gift
{
    qint64 hydhid = 0;
    QString wupin;
};

// The account's gifts in the order they were added.
QList<Gift> listGifts(db::Connection &conn, qint64 userid);
// Empties the account's gift list. Redemptions keep the gift they named.
void clearGifts(db::Connection &conn, qint64 userid);

struct RedemptionRequest : members::MemberOperation
{
    QString wupin; // the gift's name as the combo shows it
    Decimal points; // to redeem: a whole number, as the digits-only field holds it
};

struct RedemptionResult
{
    // Nothing was redeemed; a new gift may have been added (see redemptionCheck()). The field
    // the refusal concerns takes the focus.
    std::optional<QString> refusal;
    enum class Field { Card, Gift, Points };
    Field field = Field::Card;

    qint64 hyclid = 0;
    Decimal before; // the card's points when the posting found it
    Decimal left; // after
    members::Notice notice; // built and, when Ready and its option is on, queued with it
    QString noticeError;
};

// The checks of OK in their order, on the card as it is now: no member (or the card field shows
// another card), no gift, no points (0, or not a whole figure a field takes), a void card; then the
// gift is added to the list when it is new, and stays there; then more points than the card
// holds. Writes nothing but the new gift. `hyclid` and the figures stay empty.
RedemptionResult redemptionCheck(db::Connection &conn, qint64 userid,
                                 const RedemptionRequest &request);

// The checks again, then the redemption in one transaction: the gift (added when it is new),
// the points taken off the card, the row with the card's points before and after, and its notice.
// Points taken meanwhile by another till are refused with kRedeemTooMany and nothing is written.
RedemptionResult postRedemption(db::Connection &conn, qint64 userid,
                                const RedemptionRequest &request);

} // namespace tavelro::cashdesk
