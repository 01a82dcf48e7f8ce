#pragma once
// Card types and the rules every card of a type obeys. A type is read afresh, with its switches
// and the rule rows of the switches that are on, each time an operation acts on a card; nothing an
// operation posts remembers the rule it applied. Rule rows of a switch that is off have no effect.
//
// A switch that is on without its rule row (a type copied from an older edition and never saved
// since) reads as the neutral rule: full price, no points, no minimum recharge, no counted goods.
//
// Money, uses and points are exact: the "%0.0f" texts of the shops' formulas are rounded from the
// exact product or quotient, half away from zero.

#include "foundation/util/decimal.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tavelro::db {
class Connection;
}

namespace tavelro::members {

// One counted goods of a type (hy_hyjici): uses credited by one renewal (0 = no limit) and the
// renewal's price. All rows of a type carry the same shu and jine.
struct CountedGoods
{
    qint64 jcid = 0;
    qint64 spid = 0;
    Decimal shu;
    Decimal jine;
};

struct CardType
{
    qint64 lid = 0;
    QString ming;
    QString beizhu;
    bool zhekou = false; // discount
    bool jifen = false; // points
    bool jici = false; // counted uses
    bool chongzhi = false; // stored value
    bool daoqi = false; // cards expire

    // Rule rows, read only for the switches that are on.
    std::optional<Decimal> discountPercent; // hy_hyzhekou.zhekou
    Decimal pointsStep; // hy_hyjifen.xiaofei
    Decimal pointsPerStep; // hy_hyjifen.jifen
    std::vector<CountedGoods> counted; // in the order they were saved
    Decimal minimumRecharge; // hy_hychongzhi.zuidi, 0 = none

    // The row whose shu and jine renewals and checkouts use; null without counted goods.
    const CountedGoods *firstCounted() const
    {
        return counted.empty() ? nullptr : &counted.front();
    }
};

// The account's type with its rule rows; nothing for a type of another account or none.
// Throws DbError.
std::optional<CardType> loadCardType(db::Connection &conn, qint64 userid, qint64 lid);
// Whether any type of the account counts the goods (typed goods at checkout, goods deletion).
bool anyTypeCountsGoods(db::Connection &conn, qint64 userid, qint64 spid);

// The texts the operations show when a rule refuses.
inline const QString kExpiryNotAfterToday = QStringLiteral("到期时间不能设置为当期日期或之前!");
inline const QString kNotCountedGoods = QStringLiteral("不属于计次类商品!");
inline const QString kNotCountedByType = QStringLiteral("不属于该类卡的计次商品!");
inline const QString kRenewalNotCounted = QStringLiteral("该会员卡类型不属计次类,不能续卡!");
inline const QString kRenewalStoredValue = QStringLiteral("该会员卡属充值类卡,请使用会员充值!");
inline const QString kRechargeNotStoredValue = QStringLiteral("该会员卡类型不属充值类卡,不能充值!");
inline const QString kRechargeCountsUses
    = QStringLiteral("该会员卡属充值计次类,卡内充值的为次数而不是金额,是否继续?");

// Validity: a card is due when its type expires cards and its expiry date is before today.
// A card without a readable date is never due.
bool expiryPassed(const CardType &type, const QDate &expiry, const QDate &today);
// A new expiry date set by a recharge or renewal must lie after today.
bool expiryAcceptable(const QDate &expiry, const QDate &today);

// Discount: the percentage a member pays, 100 with the switch off.
Decimal discountPercent(const CardType &type);
// The unit price at checkout: "%0.0f" of percentage × price × 0.01, as a number. Throws
// DecimalOverflow when that lies beyond the money type's range.
Decimal discountedPrice(const CardType &type, Decimal price);

// Points: earned for a base, "%0.0f" of base × jifen ÷ xiaofei; 0 with the switch off or a step
// of 0. A negative base (a void taking points back) gives the same points negated. Throws
// DecimalOverflow for more points than the points column holds.
qint64 pointsEarned(const CardType &type, Decimal base);
// The base at checkout: the uses consumed on a counted type, otherwise the money of the sale.
Decimal checkoutPointsBase(const CardType &type, Decimal usesConsumed, Decimal amount);

// Counted uses: the balance holds uses (counted alone or together with stored value).
inline bool balanceIsUses(const CardType &type)
{
    return type.jici;
}
// Counted with a first row of shu 0: checkouts neither reduce the balance nor ask to confirm it.
bool unlimitedUses(const CardType &type);
// Whether a checkout may sell the goods on a card of the type.
bool sellsGoods(const CardType &type, qint64 spid);
// Whether a checkout takes uses or money from the balance (after the balance confirmation).
bool checkoutDebitsBalance(const CardType &type);
// Why a renewal is refused, or nothing when the type may be renewed.
std::optional<QString> renewalRefusal(const CardType &type);

// Stored value: why a recharge of this cash is refused, or nothing.
std::optional<QString> rechargeRefusal(const CardType &type, Decimal cash);
// A counted stored-value card buys uses: the recharge asks kRechargeCountsUses before posting.
inline bool rechargeAsksForUses(const CardType &type)
{
    return type.chongzhi && type.jici;
}

// What a new card goes into straight after issue.
enum class FirstPosting { None, Renewal, Recharge };
FirstPosting firstPostingOnIssue(const CardType &type, bool addingOldMember);
// A card may move between types that agree in their counted-uses and stored-value switches.
bool canMoveCard(const CardType &from, const CardType &to);

} // namespace tavelro::members
