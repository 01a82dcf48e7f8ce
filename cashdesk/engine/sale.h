#pragma once
// The checkout: a sale of goods and services to a member against the card.
//
// Pricing works on the texts of the line grid's cells, as the operator left them. The posting
// reads each cell whole under its column's rule and refuses a text that is no number (a
// full-width digit, "NaN", "-", "1e5", an empty cell) by its row and column, as the grid refuses
// it at the keyboard: no such text is ever read as 0. Every amount is computed from exact
// numbers and rounded once, to whole units, half away from zero.
//
// A sale is one transaction: its number, the journal row, one line row per grid line, the stock
// and a movement of every line whose goods are kept in stock, the member's balance, consumption
// and points (each moved by a relative update on the locked row), the top-up a short balance
// took and the notice all land together or not at all. Everything that can refuse the sale is
// checked inside that transaction before anything is written. The journal row keeps what the
// sale did to the card (balance or uses taken, points earned; the consumption gained is its
// mingxi), so that the void gives back exactly that, whatever the card type's rules are by then;
// the void restocks the store the sale took its goods from.
//
// Database failures are thrown as DbError; nothing is written then.

#include "members/engine/memberlookup.h"
#include "members/engine/memberposting.h"
#include "members/engine/notices.h"

#include "foundation/util/decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::documents {
class DocumentNumber;
}

namespace tavelro::cashdesk {

// The refusals of OK. Under "提示信息" unless said.
inline const QString kSaleCardExpiredOrVoid = QStringLiteral("该会员卡已到期或作废!");
inline const QString kSaleNoLines = QStringLiteral("没有可消费的商品或服务信息!");
// Under "报错信息", after "错误:第" + row + "行," + goods name:
inline const QString kSaleGoodsGone = QStringLiteral("不存在或已被删除!");
inline const QString kSaleQuantityZero = QStringLiteral("数量不能为0!");
inline const QString kSalePriceNegative = QStringLiteral("单价不能为负数!");
inline const QString kSaleDiscountNegative = QStringLiteral("折扣不能为负数!");
inline const QString kSaleAmountSign = QStringLiteral("金额与数量的正负不一致!");
inline const QString kSaleNotCountedGoodsOfType = QStringLiteral("不属于该类卡的计次商品!");
// Adding a line of goods that no card type of the account counts, on a counted card: name +
inline const QString kSaleNotCountedGoods = QStringLiteral("不属于计次类商品!");
// A counted card whose uses would go below zero: counted uses are never topped up with money.
inline const QString kSaleUsesShort = QStringLiteral("卡上剩余次数不足,不能消费!");
// The balance moved between the confirmation and the posting (another till spent from the card):
// what the operator confirmed no longer covers the sale.
inline const QString kSaleBalanceChanged = QStringLiteral("卡上余额已变动,请重新结账!");
inline const QString kNoSuchSale = QStringLiteral("该消费流水不存在!");

// The amount of a line: "%0.0f" of discount% × price × quantity, from the exact product
// (discount 85, price 10: 9; three of them: 26). Throws DecimalOverflow beyond the money type.
Decimal lineAmount(Decimal percent, Decimal price, Decimal quantity);

// One line of the grid as the operator left it: the texts of its cells.
struct SaleLine
{
    QString row = {}; // column 0, for "错误:第N行,"
    qint64 spid = 0; // column 1; 0: no line, skipped
    QString name = {}; // column 2, for the messages
    QString shu = {}; // column 4
    QString jia = {}; // column 5
    QString zhekou = {}; // column 6, percent
    QString jine = {}; // column 7
};

// The figures of the totals row: quantity, price × quantity and amount, each the exact sum of
// the cells' figures as the grid shows them (shownFigure(): rows without goods, and cells that
// hold no number, which the posting refuses, count 0).
struct SaleTotals
{
    Decimal shu;
    Decimal yuanjia;
    Decimal jine;
};
// Throws DecimalOverflow for sums beyond the money type.
SaleTotals saleTotals(const QList<SaleLine> &lines);

// The first line whose own figures may not be posted, as "错误:第N行," + name + why; nothing when
// every line's may. Its cells hold numbers that their columns keep (a quantity or discount of at
// most five decimals, a price or amount of two, each below the limit of a typed figure:
// "数量不是有效的数字!", "数量小数不能超过5位!", "金额数值超出范围!"); its quantity is not 0;
// its price and discount are not
// below 0; its amount is 0 or has its quantity's sign; and its price × quantity and the amount
// its cells make stay below that limit. A quantity may be negative: goods brought back, whose
// stock goes up by it, with an amount to match. The window asks before the confirmation opens,
// so that it never offers a top-up for a line the posting refuses; the posting asks again.
std::optional<QString> saleLinesFault(const QList<SaleLine> &lines);

// The card type's discount in percent for new lines: its discount row with the discount switch,
// else 100. Throws DbError (also for a discount switch without a row, as the window shows it).
Decimal typeDiscount(db::Connection &conn, qint64 userid, qint64 lid);

// The checkout confirmation's figures (dialog "会员充值消费"), from what the sale shows.
struct Confirmation
{
    bool needed = false; // a stored-value card, or a counted card with a usage limit
    bool counted = false; // uses, not money: the discount is hidden and no top-up is offered
    Decimal balance; // 卡上金额(次), before
    Decimal gross; // 合计金额(次)
    Decimal due; // 应收金额(次)
    int discount = 100; // 折扣 as shown (the type's, when the computed one is within 1 of it)
    Decimal after; // 卡上余额(次)
    Decimal shortfall() const { return after < Decimal() ? -after : Decimal(); }
};
// Reads the member's balance and card type now. Nothing when the member is gone.
std::optional<Confirmation> confirmation(db::Connection &conn, qint64 userid, qint64 hyid,
                                         const SaleTotals &totals, Decimal typePercent);

struct SaleRequest : members::MemberOperation
{
    // MemberOperation::ygid is the logged-in operator (the top-up's); the sale's own employee is
    // the one chosen as 经手, by id.
    qint64 jingshou = 0;
    QList<SaleLine> lines; // every grid row, in grid order
    // The shortfall the operator agreed to top up in the confirmation, 0 for none. The posting
    // tops up exactly this, numbered by the recharge counter, before it charges the card.
    Decimal topUp;
};

struct SaleResult
{
    // Nothing was written. Row messages ("错误:第N行,...") go under "报错信息", the others under
    // "提示信息"; the employee's or store's own text when either is gone.
    std::optional<QString> refusal;
    bool rowRefusal = false;
    QString bianhao;
    QString topUpBianhao; // empty without a top-up
    Decimal base; // the journal's mingxi: the total quantity on a counted card, else the amount
    Decimal earned; // points earned
    Decimal points; // the member's points after the sale
    members::Notice notice; // built and, when Ready and `notify`, queued with the posting
    QString noticeError;
};

// The checks of OK in their order, then the posting under the number claimed from `doc` (the
// caller shows the next number with doc.open()). `notify`: the option 结账发送短信. Each line in
// grid order: its goods still there, its figures (saleLinesFault()), its goods counted by a
// counted card's type. A top-up is refused on a card that does not pay in money
// (topUpRefusal()).
SaleResult postSale(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                    const SaleRequest &request, bool notify);

// A stored sale for view mode: the journal row with its member as the database holds it now and
// every line, in the order posted. Nothing when there is no such sale.
struct StoredSaleLine
{
    qint64 spid = 0;
    QString ming; // empty when the goods is gone
    QString danwei;
    Decimal shu;
    Decimal jia;
    Decimal zhekou;
    Decimal jine;
};
struct StoredSale
{
    members::StoredOperation operation; // journal row, member and card type switches
    qint64 ygid = 0; // the employee chosen as 经手
    QList<StoredSaleLine> lines;
};
std::optional<StoredSale> loadSale(db::Connection &conn, qint64 userid, const QString &bianhao);

// Takes the sale back in one transaction: the card gets back what the sale took (balance or uses,
// consumption, points), the stock of every movement goes back to the store it came from, and the
// journal row, the lines and the movements go. A top-up the sale made stays: it is a recharge of
// its own. Refused with kVoidNotAllowed when the option 允许作废 of group xiaofei is off, with
// kNoSuchSale when there is no such sale. Returns the refusal, or nothing when voided.
std::optional<QString> voidSale(db::Connection &conn, qint64 userid, const QString &bianhao);

} // namespace tavelro::cashdesk
