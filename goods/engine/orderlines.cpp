/*
 * Reads the goods, stock goods and employees of one account for the order dialogs, with every
 * statement filtered by userid. It also computes a goods line's figures when a cell is left. The
 * name-or-code lookups share one statement builder, which the stock variant narrows with jiru=1.
 * leaveCell works on the cell texts alone and touches no database.
 */
#include "orderlines.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/figures.h"

using namespace Qt::StringLiterals;

namespace tavelro::goods {

db::Recordset stockGoods(db::Connection &conn, qint64 userid)
{
    return conn.GetRecordset(db::Sql(
        "select spid, ming from hy_shangpin where userid=? and jiru=1 order by spid", { userid }));
}

namespace {

    // The narrowing is appended after the account filter and before the ordering, so it must be
    // empty or start with " and".
    db::Sql byNameOrCode(qint64 userid, const QString &text, const db::Sql &narrow)
    {
        return db::Sql("select spid from hy_shangpin where (ming=? or bianma=?) and userid=?",
                       { text, text, userid })
            + narrow + db::Sql(" order by spid");
    }

    QList<qint64> findByNameOrCode(db::Connection &conn, qint64 userid, const QString &text,
                                   const db::Sql &narrow)
    {
        QList<qint64> found;
        // An empty text returns before any query, so a blank cell never matches goods whose name
        // or code is empty.
        if (text.isEmpty())
            return found;
        for (db::Recordset rs = conn.GetRecordset(byNameOrCode(userid, text, narrow));
             !rs.atEnd(); rs.next())
            found.append(rs.integer(u"spid"));
        return found;
    }

} // namespace

QList<qint64> findStockGoods(db::Connection &conn, qint64 userid, const QString &text)
{
    return findByNameOrCode(conn, userid, text, db::Sql(" and jiru=1"));
}

QList<qint64> findGoods(db::Connection &conn, qint64 userid, const QString &text)
{
    return findByNameOrCode(conn, userid, text, db::Sql());
}

db::Sql goodsByNameOrCode(qint64 userid, const QString &text)
{
    return byNameOrCode(userid, text, db::Sql());
}

std::optional<OrderGoods> orderGoods(db::Connection &conn, qint64 userid, qint64 spid)
{
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select spid, ming, danwei, jia from hy_shangpin where spid=? and userid=?",
                { spid, userid }));
    // Goods of another account and deleted goods both give nothing, since spid and userid are
    // filtered together.
    if (rs.isEmpty())
        return std::nullopt;
    return OrderGoods { spid, rs.text(u"ming"), rs.text(u"danwei"),
                        rs.decimal(u"jia").toPlainText() };
}

QList<OrderEmployee> orderEmployees(db::Connection &conn, qint64 userid)
{
    QList<OrderEmployee> employees;
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select ygid, ming from hy_yuangong where userid=? order by ygid", { userid }));
    for (; !rs.atEnd(); rs.next())
        employees.append({ rs.integer(u"ygid"), rs.text(u"ming") });
    return employees;
}

void leaveCell(LineCells &cells, OrderCell left)
{
    if (cells.shu.isEmpty())
        cells.shu = u"1"_s;
    if (cells.jia.isEmpty())
        cells.jia = u"0"_s;
    if (cells.jine.isEmpty())
        cells.jine = u"0"_s;
    // The empty cells are filled before anything is read, so a blank quantity counts as 1. Leaving
    // the amount with quantity "3" and amount "10" gives price 10 × 1 ÷ 3, shown as "3". Leaving
    // the price with quantity "2" and price "2.5" gives amount "5".
    const Decimal one = Decimal::fromInt(1);
    const Decimal shu = shownFigure(cells.shu);
    // Rounded once from the exact product or quotient, so a half is never moved twice.
    // A quantity of zero leaves no price to derive: it stays 0, as the order has always shown.
    if (left == OrderCell::Jine)
        cells.jia = shu.isZero() ? u"0"_s
                                 : Decimal::mulDiv(shownFigure(cells.jine), one, shu, 0).toFixed(0);
    else
        cells.jine = Decimal::mulDiv(shownFigure(cells.jia), shu, one, 0).toFixed(0);
}

} // namespace tavelro::goods
