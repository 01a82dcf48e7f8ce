#pragma once
// What the purchase and return order dialogs show before a posting: the goods they may take, the
// goods a line gets, the employees to choose, and the rules of the line grid's cells.
//
// A line's quantity, price and amount stay the texts the operator typed; leaving one of them
// fills the line's empty cells and computes the other figure from exact numbers, rounded to whole
// units half away from zero. The posting (stockposting.h) checks the texts again; a text that is
// no number counts 0 here (shownFigure()) and is refused there.

#include "foundation/db/recordset.h"
#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::goods {

// The goods kept in stock, by spid: columns spid and ming. Throws DbError.
db::Recordset stockGoods(db::Connection &conn, qint64 userid);
// The goods kept in stock whose name or code is exactly the text, by spid; none for an empty
// text. Throws DbError.
QList<qint64> findStockGoods(db::Connection &conn, qint64 userid, const QString &text);
// Any goods of the account whose name or code is exactly the text, kept in stock or not, by spid;
// none for an empty text. Throws DbError.
QList<qint64> findGoods(db::Connection &conn, qint64 userid, const QString &text);
// The statement findGoods() reads (for a non-empty text): the unique index of the names and the
// index of the codes find the goods, however many the account has.
db::Sql goodsByNameOrCode(qint64 userid, const QString &text);

// What a new line of an order shows of its goods.
struct OrderGoods
{
    qint64 spid = 0;
    QString ming;
    QString danwei;
    QString jia; // the preset price as text: the line's price and amount
};
// The account's goods, kept in stock or not (the posting refuses the latter by its line); nothing
// when it is gone. Throws DbError.
std::optional<OrderGoods> orderGoods(db::Connection &conn, qint64 userid, qint64 spid);

// An employee as the order's 经手 list carries it.
struct OrderEmployee
{
    qint64 ygid = 0;
    QString ming;
};
// The account's employees in the order they were added. Throws DbError.
QList<OrderEmployee> orderEmployees(db::Connection &conn, qint64 userid);

// The three figures of a goods line as their cells show them.
struct LineCells
{
    QString shu;
    QString jia;
    QString jine;
};
enum class OrderCell { Shu, Jia, Jine };

// Leaving a cell of a goods line: an empty quantity becomes "1", an empty price or amount "0";
// leaving the quantity or the price makes the amount quantity × price, leaving the amount makes
// the price amount ÷ quantity (0 for no quantity), each "%0.0f". Throws DecimalOverflow for a
// result beyond the money type.
void leaveCell(LineCells &cells, OrderCell left);

} // namespace tavelro::goods
