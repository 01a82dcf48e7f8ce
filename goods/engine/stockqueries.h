#pragma once
// What the stock windows read: the stock of every goods kept in stock, as the total over all
// stores or as one store's stock, and the movements of one goods over a period. Only reads.
//
// The stock list is one query in parts (select, a filter fragment, order), as the list windows
// fill and export it; its totals come from one aggregate over the same rows, so a list of 100,000
// goods is summed by the database rather than by reading every row.

#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::goods {

// The goods kept in stock (jiru=1) whose category exists, with their stock as `kucun`: the
// total kept for the goods when did is 0, else the store's; 0 without a stock row. Columns spid,
// lei, ming, bianma, danwei, kucun; aliases a (hy_shangpin) and b (hy_splei) for the filters.
db::Sql stockListSelect(qint64 userid, qint64 did);
// The key the list is ordered and read by (see db::Cursor).
QString stockListKey();
// The sum of `kucun` over the rows that stockListSelect(userid, did) + condition lists, exact.
// Throws DbError.
Decimal stockTotal(db::Connection &conn, qint64 userid, qint64 did, const db::Sql &condition);

// A span of time [from, to); both invalid: all times.
struct Period
{
    QDateTime from;
    QDateTime to;

    bool isAll() const { return !from.isValid(); }
    // The whole days from first to last, the last day to its end.
    static Period days(QDate first, QDate last);
    static Period month(int year, int month);
};

// The movements of one goods, oldest first: in every store when did is 0, else in that store.
// Movements whose employee, goods or category is gone are listed with those names empty.
// Columns kcmxid, bianhao, lei, yuangong, ming, bianma, splei, shu, jia, jine, beizhu, shijian.
db::Sql movementsSelect(qint64 userid, qint64 spid, qint64 did, const Period &period);
// The key the list is ordered and read by (see db::Cursor).
QString movementsKey();

// Whether any movement carries the document number.
bool documentHasMovements(db::Connection &conn, qint64 userid, const QString &bianhao);

// The goods' name; empty when it is gone. Throws DbError.
QString goodsName(db::Connection &conn, qint64 userid, qint64 spid);

} // namespace tavelro::goods
