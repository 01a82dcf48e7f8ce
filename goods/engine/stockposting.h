#pragma once
// Goods orders and the stock they move: purchase orders raise it, return orders (and the checkout)
// lower it.
//
// A posting is one transaction: its number, one order line and one movement per line, and the
// goods' total stock and store stock all land together or not at all. Stock changes by the line's
// quantity added to what the database holds at that moment, through an upsert on the row of the
// goods and on the row of the goods and store (one of each, kept unique by the schema), so two
// workstations never lose a change and the total always equals the sum over the stores. Stock may
// go below zero.
//
// A void is driven by the stored movements alone: every one of them is reversed, also when its
// goods' employee, store or goods name is gone, and the order's rows are deleted, in one
// transaction.
//
// Database failures are thrown as DbError; nothing is written then.

#include "kinds.h"

#include "documents/numbers.h"

#include "foundation/util/decimal.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::goods {

// Shown under "提示信息": an order without a line holding goods, and a stored order without rows
// (view mode, and a void that finds nothing left to take back).
inline const QString kNoGoodsLines = QStringLiteral("没有可消费的商品或服务信息!");
inline const QString kNoOrderLines = QStringLiteral("该操作明细不存在!");
inline const QString kNoStore = QStringLiteral("请选择门店!");
inline const QString kNoEmployee = QStringLiteral("请选择员工!");

// Announced after a posting or void changed stock (db::Connection::announce).
inline const QString kStockTopic = QStringLiteral("stock");

// Which way a document moves stock: a purchase brings goods in, a return and a sale take them out.
enum class StockWay { In, Out };
StockWay stockWay(OrderKind kind);

// One line of the order grid as the operator left it: the texts of its cells.
struct OrderLine
{
    QString row; // the line's number in the grid, for "错误:第N行,"
    qint64 spid = 0; // 0: a line without goods, skipped
    QString name; // the name cell, for the messages
    QString shu;
    QString jia;
    QString jine;
};

struct OrderRequest
{
    OrderKind kind = OrderKind::Jinhuo; // Jinhuo or Tuihuo
    qint64 did = 0; // the store chosen for the order
    qint64 ygid = 0; // the employee chosen for the order
    QString beizhu; // the same on every line
    QList<OrderLine> lines;
};

struct OrderResult
{
    // Nothing was written. "错误:第N行,..." under "报错信息"; kNoGoodsLines, kNoStore and
    // kNoEmployee under "提示信息".
    std::optional<QString> refusal;
    QString bianhao;
    int lines = 0; // the lines posted
};

// The checks of OK in grid order, then the posting under the number claimed from `doc` (the caller
// shows the next order's number with doc.open(conn, userid)). Per line, in order: the goods
// exists, is kept in stock, its quantity is a number above 0 and its price and amount numbers not
// below 0, each within what its field takes (foundation/util/figures.h: money with two decimals,
// a quantity with five, both below the limit; "1." is 1, "1e3" and "-" are no number).
OrderResult postOrder(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                      const OrderRequest &request);

// One stock movement of a posting that another document already numbered (the checkout's sale).
struct StockMovement
{
    qint64 spid = 0;
    Decimal shu; // as the document shows it; the kind gives the direction
    Decimal jia;
    Decimal jine;
};

// Inside a posting's transaction: holds the account's goods against its deletion until the
// commit, as a posting that names it does. Whether it is kept in stock; nothing when it is gone.
std::optional<bool> holdGoods(db::Connection &conn, qint64 userid, qint64 spid);

// What signs a document's figures may carry. An order's lines move stock only the way its kind
// says. A sale's line may carry a negative quantity (goods brought back over the desk: stock goes
// up by it) and with it a negative amount; the sale holds its own signs (price and discount never
// below 0, the amount's sign the quantity's).
enum class Signs { Positive, Signed };

// Inside the caller's transaction (throws DbError outside one): one hy_kucunmx row per movement
// and both stocks changed by its quantity, up or down as `way` says. The caller has read the goods
// and the store inside that transaction with db::Sql::forUse() (or db::lockForUse()), so that
// neither can be deleted under the movements. A movement whose quantity is 0, whose figure lies
// beyond its field's rule or, under Signs::Positive, whose quantity is below 0 or whose price or
// amount is below 0, is refused before anything is written: the refusal ("数量不能为负数!") comes
// back, and the caller leaves its transaction uncommitted.
[[nodiscard]] std::optional<QString> postMovements(db::Connection &conn, qint64 userid,
                                                   const documents::DocumentKind &kind,
                                                   StockWay way, const QString &bianhao,
                                                   qint64 did, qint64 ygid, const QString &beizhu,
                                                   const QList<StockMovement> &movements,
                                                   Signs signs = Signs::Positive);

// Inside the caller's transaction: takes every stored movement of the document of the kind back
// from the stock of the store it changed, whichever workstation does it, and deletes the
// movements. The movements are locked first, so two voids of one document take its stock back
// once. Returns how many movements there were.
int reverseMovements(db::Connection &conn, qint64 userid, const documents::DocumentKind &kind,
                     StockWay way, const QString &bianhao);

struct StoredLine
{
    qint64 kcmxid = 0;
    qint64 spid = 0;
    QString ming; // empty when the goods is gone
    QString danwei;
    Decimal shu;
    Decimal jia;
    Decimal jine;
};

struct StoredOrder
{
    QString bianhao;
    qint64 did = 0;
    qint64 ygid = 0;
    QString dian; // empty when the store is gone
    QString yuangong; // empty when the employee is gone
    QString beizhu;
    QList<StoredLine> lines; // in the order they were posted
};

// View mode: the stored order of the kind with that number, or nothing when it has no movement
// rows (the window shows kNoOrderLines and offers no void).
std::optional<StoredOrder> loadOrder(db::Connection &conn, qint64 userid, OrderKind kind,
                                     const QString &bianhao);

// Takes every stored movement of the order back from the stock it changed and deletes the order's
// lines and movements. Returns kNoOrderLines when nothing is left to void, otherwise nothing.
std::optional<QString> voidOrder(db::Connection &conn, qint64 userid, OrderKind kind,
                                 const QString &bianhao);

} // namespace tavelro::goods
