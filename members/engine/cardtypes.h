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

#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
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

// The card types list's statement up to its account filter: lid, ming and the switches jifen,
// zhekou, jici, chongzhi, daoqi of hy_hylei.
db::Sql cardTypeListSelect(qint64 userid);
// The key the list is ordered and read by (see db::Cursor): the order the types were added in.
QString cardTypeListKey();

// The account's type with its rule rows; nothing for a type of another account or none.
// Throws DbError.
std::optional<CardType> loadCardType(db::Connection &conn, qint64 userid, qint64 lid);
// Whether any type of the account counts the goods (typed goods at checkout, goods deletion).
bool anyTypeCountsGoods(db::Connection &conn, qint64 userid, qint64 spid);

// A card type as the card type form holds it: names and switches, and the rule values as typed.
// A rule value counts only while its switch is on.
struct CardTypeForm
{
    QString ming = {};
    QString beizhu = {};
    bool zhekou = true;
    bool jifen = true;
    bool jici = false;
    bool chongzhi = false;
    bool daoqi = false;
    QString percent = {}; // discount
    QString spend = {}; // points: for every `spend` spent ...
    QString points = {}; // ... earn `points`
    QString uses = {}; // counted: uses per renewal, 0 or empty = no limit
    QString price = {}; // counted: price of one renewal
    QList<qint64> countedGoods = {}; // goods ids, in the order chosen
    QString minimum = {}; // least cash of one recharge, empty = none
};

// Where the operator goes to mend a refused form.
enum class CardTypeField { None, Name, Remark, Discount, Points, Uses, Price, Goods, Minimum };

// What a save or delete came to: the type's key, or why nothing was written and where to mend it.
struct CardTypeResult
{
    qint64 lid = 0;
    QString refusal;
    CardTypeField field = CardTypeField::None;
    bool ok() const { return refusal.isEmpty(); }
};

// The form of the account's type: its switches and the rule rows of the switches that are on
// (the first counted row's uses and price); fields of switches that are off keep their defaults.
// Nothing for a type of another account or none. Throws DbError.
std::optional<CardTypeForm> loadCardTypeForm(db::Connection &conn, qint64 userid, qint64 lid);
// Adds a type with a rule row for each switch that is on, in one transaction.
CardTypeResult addCardType(db::Connection &conn, qint64 userid, const CardTypeForm &form);
// Writes the switches, name and remark; each switch that is on gets its rule rows replaced, the
// rows of a switch that is off stay. One transaction.
CardTypeResult editCardType(db::Connection &conn, qint64 userid, qint64 lid,
                            const CardTypeForm &form);
// The names of the account's goods, in the order of the ids; an empty name for an id that is no
// goods of the account (any more). Throws DbError.
QStringList goodsNames(db::Connection &conn, qint64 userid, const QList<qint64> &spids);
// Deletes a type no card uses, with its rule rows, in one transaction. Refused with
// kCardTypeInUse.
CardTypeResult deleteCardType(db::Connection &conn, qint64 userid, qint64 lid);

inline const QString kCardTypeNameEmpty = QStringLiteral("请填写会员卡类别!");
inline const QString kCardTypeDiscountZero = QStringLiteral("折扣不能为0或为空");
inline const QString kCardTypeDiscountRange = QStringLiteral("折扣比例应在0到100之间!");
inline const QString kCardTypePointsZero = QStringLiteral("积分设置有误!至少有一项为0或为空!");
inline const QString kCardTypePriceEmpty = QStringLiteral("次数金额不能为空!");
inline const QString kCardTypeNoGoods = QStringLiteral("请设置和添加适用计次的商品或服务!");
inline const QString kCardTypeExists = QStringLiteral("该会员卡类别已存在!");
inline const QString kCardTypeSameAsOther = QStringLiteral("该会员卡类别与另一个同名!");
inline const QString kCardTypeMissing = QStringLiteral("数据不存在!");
inline const QString kCardTypeInUse = QStringLiteral("无法完成删除,至少有一条信息与其关联!");
// The form's edits hold at most these; a longer text is refused rather than cut.
inline const QString kCardTypeNameTooLong = QStringLiteral("会员卡类别不能超过60个字符!");
inline const QString kCardTypeRemarkTooLong = QStringLiteral("备注不能超过150个字符!");
inline const QString kCardTypeNotANumber = QStringLiteral("请输入正确的数字!");
inline constexpr int kCardTypeNameMax = 60;
inline constexpr int kCardTypeRemarkMax = 150;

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

// Points: earned for a base, "%0.0f" of base × jifen ÷ xiaofei; 0 with the switch off or a step
// of 0. A negative base (a void taking points back) gives the same points negated. Throws
// DecimalOverflow for more points than the points column holds.
qint64 pointsEarned(const CardType &type, Decimal base);

// The card pays in money: its balance is money, taken by a checkout or a timed settlement and
// topped up when it falls short. A counted card's balance is uses, whatever its stored-value
// switch says.
bool paysInMoney(const CardType &type);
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
