#pragma once
// Timed consumption: a service sold by the hour or by the day (a table, a room, a rental). A
// timing is started for a member and a timed goods item (unit 小时 or 天) and stored open in
// hy_jishi; nothing is charged then. Settling it charges the member as a sale of one line does:
// the journal row and the goods line under the timing's number, the member's balance, points
// and consumption, and the timing marked settled, all in one transaction. Its void gives back
// exactly what the settlement stored.
//
// The count of a timing is the whole hours (or whole days) of the whole span: 25 hours count 25.
// A timing's number is unique in the account among open and settled timings alike.
//
// Database failures are thrown as DbError; nothing is written then.

#include "members/engine/memberlookup.h"
#include "members/engine/memberposting.h"
#include "members/engine/notices.h"

#include "foundation/db/cursor.h"
#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::documents {
class DocumentNumber;
}

namespace tavelro::cashdesk {

// The refusals, under "提示信息".
inline const QString kTimingNoGoods = QStringLiteral("请选择或输入计时商品!");
inline const QString kTimingBadSpan =
        QStringLiteral("计时截止时间段或日期错误,请仔细查看起止时间或日期!");
inline const QString kTimingNotTimedGoods =
        QStringLiteral("非计时商品不能用作消费,请确认商品计量单位是否为小时或天!");
inline const QString kNoSuchTiming = QStringLiteral("该计时单据不存在或已被删除!");
// Settling a timing that another till (or an earlier run) settled already.
inline const QString kTimingSettled = QStringLiteral("该计时消费已结算!");
inline const QString kVoidTimingQuestion = QStringLiteral("确定要作废该计时消费吗?");
inline const QString kTimingVoided = QStringLiteral("该计时消费已删除!");
// After the field's name, "计时单价" or "计时金额": a figure below 0.
inline const QString kTimingNegative = QStringLiteral("不能为负数!");

enum class TimingUnit { Hour, Day };

// "小时", "天"; the unit of a goods' danwei, nothing for any other unit.
QString unitText(TimingUnit unit);
std::optional<TimingUnit> timingUnit(const QString &danwei);

// Whole hours (or whole days) from `from` to `to`, truncated toward zero: 59 minutes count 0,
// 25 hours 25; a span ending before it starts counts negative. Days are counted between the dates.
int timingCount(TimingUnit unit, const QDateTime &from, const QDateTime &to);
// What the times of a timing are stored as: the unit 天 runs from the first date's 00:00:00 to
// the last date's 23:59:59; hours are kept to the second.
QDateTime storedStart(TimingUnit unit, const QDateTime &from);
QDateTime storedEnd(TimingUnit unit, const QDateTime &to);

// The amount of `count` units at `price`, exact. Throws DecimalOverflow beyond the money type.
Decimal timingAmount(Decimal price, int count);
// The unit price of an amount typed by hand: amount ÷ count to one decimal ("%1.1f"); nothing
// for a count of 0 (the price stays as it is).
std::optional<Decimal> priceForAmount(Decimal amount, int count);

// A timed goods item as the dialog chooses it.
struct TimedGoods
{
    qint64 spid = 0;
    QString ming;
    QString bianma;
    TimingUnit unit = TimingUnit::Hour;
    Decimal jia;
};
// The account's timed goods, by spid (the dialog's list).
QList<TimedGoods> timedGoods(db::Connection &conn, qint64 userid);
// Timed goods whose name or code is exactly `text`: none, one (chosen) or several (the picker).
QList<TimedGoods> findTimedGoods(db::Connection &conn, qint64 userid, const QString &text);
std::optional<TimedGoods> timedGoodsById(db::Connection &conn, qint64 userid, qint64 spid);

// What OK hands the engine, as the dialog shows it.
struct TimingRequest : members::MemberOperation
{
    // MemberOperation::ygid is the logged-in operator; the timing's employee is the one chosen
    // as 经手, by id.
    qint64 jingshou = 0;
    qint64 spid = 0; // 0: no goods chosen
    TimingUnit unit = TimingUnit::Hour; // the unit the dialog computed with
    QDateTime from;
    QDateTime to;
    QString jia; // the unit price field's text ("" reads 0; a text that is no number is refused)
    QString jine; // the amount field's text (the same)
};

struct TimingResult
{
    std::optional<QString> refusal; // nothing was written; the employee's text when it is gone
    QString bianhao;
    int count = 0;
    Decimal amount;
    // Settlement only:
    QString topUpBianhao; // empty without a top-up
    Decimal earned; // points earned
    Decimal points; // the member's points after
    members::Notice notice; // built and, when Ready and `notify`, queued with the posting
    QString noticeError;
};

// Starts a timing under the number claimed from `doc`: the checks of OK in their order (member,
// card void or expired, goods chosen, a positive count of the request's unit, goods still timed,
// the employee), then the open hy_jishi row. One transaction.
TimingResult startTiming(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                         const TimingRequest &request);

// A stored timing with its member as the database holds it now, for modes "jiesuan" and "view".
struct StoredTiming
{
    qint64 jsid = 0;
    QString bianhao;
    bool settled = false;
    members::MemberCard member;
    qint64 ygid = 0; // the timing's employee
    TimedGoods goods; // goods.ming empty when the goods is gone
    QDateTime start;
    QDateTime end;
    Decimal jia;
    Decimal jine;
    QString beizhu;
    // Settled timings: the amount charged and the stored effect, from the journal row.
    std::optional<members::StoredOperation> operation;
};
// Nothing when the account has no timing of that number.
std::optional<StoredTiming> loadTiming(db::Connection &conn, qint64 userid,
                                       const QString &bianhao);

struct SettleRequest : TimingRequest
{
    // The shortfall the operator agreed to top up in the checkout confirmation, 0 for none; the
    // top-up is numbered by the recharge counter and made before the card is charged.
    Decimal topUp;
};

// Settles the open timing `bianhao` for its own member (request.hyid must be the timing's):
// refused with kNoSuchTiming when it is gone, kTimingSettled when it is settled already (by its
// flag or a journal row of its number), then the checks of OK, kSaleBalanceChanged when a
// stored-value card no longer covers the amount with the agreed top-up. Then, in one transaction,
// the top-up, the journal row (with the stored effect), the goods line (shu = amount ÷ price,
// zhekou 100), the member by relative updates, and the timing marked settled by its key
// (jiesuan = 0 in the condition, exactly one row). No stock moves. The notice states the amount
// charged; `notify`: the option 结账发送短信 of group jsxiaofei.
TimingResult settleTiming(db::Connection &conn, qint64 userid, const QString &bianhao,
                          const SettleRequest &request, bool notify);

// Voids the timing of that number as the database holds it now (never as a list shows it): an
// open timing loses only its row; a settled one gives the card back exactly what its settlement
// stored and loses its journal row, goods line and timing row. One transaction, the timing row
// locked, so two voids at once take it back once. Refused with kVoidNotAllowed when the option
// 允许作废 of group jsxiaofei is off, kNoSuchTiming when there is none. Returns the refusal, or
// nothing when voided.
std::optional<QString> voidTiming(db::Connection &conn, qint64 userid, const QString &bianhao);

// The timed consumption list: its statement up to its account filter, over the aliases a =
// hy_jishi, b = hy_hy, c = hy_shangpin, d = hy_yuangong (a timing whose member, goods or employee
// is gone is listed with that name empty), the unique column that names a row, and the list's
// order: open timings first, the newest first within open and settled alike. With `period`,
// for a list narrowed by one of the periods below (narrowedByPeriod()), alone or beside a
// search: read through the index of its order.
db::Sql timingListSelect(qint64 userid, bool period = false);
// The list's statement under its condition, as the list reads it: timingListSelect() for the
// period the condition narrows by, if any; for a search that tests each timing's member alone
// among the members it found (search::testsJoinedKeyAlone()), the service back end walks the
// index of the order by its entries and reads the rows of the page alone.
db::Sql timingListSelectFor(qint64 userid, const db::Sql &condition);
QString timingListKey();
db::Order timingListOrder();
// The list's periods: the timings that start on `from` or later and end by the end of `to`; the
// timings that start in the month. Each narrows by the keys its days' timings lie between too
// (hy_jishirq), so that the list reads the period as a stretch of its own order.
db::Sql timingsWithin(qint64 userid, const QDate &from, const QDate &to);
db::Sql timingsOfMonth(qint64 userid, int year, int month);
// The embedded back end's first and last key of the timings that start from `from` to `to`
// (null for days without timings), each a subquery read afresh by the statement it stands in:
// the keys timingsWithin() narrows by, for a statement that reads the timings another way.
struct TimingKeys
{
    db::Sql first;
    db::Sql last;
};
TimingKeys timingKeysWithin(qint64 userid, const QDate &from, const QDate &to);
// The same of all of the account's timings that have a start.
TimingKeys timingKeysOfAccount(qint64 userid);
// Whether the list's condition narrows it to one of the periods above, asked alone or as a
// search's time range, or is a search read by its keys in the list's order (readInOrder()): the
// embedded back end reads it through the index of the order then.
bool narrowedByPeriod(const db::Sql &condition);
// What a search without a period carries when the embedded back end reads it as a period, by
// the index of the list's order: from the keys its own index found, or walking the order.
db::Sql readInOrder();

} // namespace tavelro::cashdesk
