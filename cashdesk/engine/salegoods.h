#pragma once
// What the checkout's goods list and goods field offer: every goods of the account, or on a
// counted card only the goods its type counts. Database failures are thrown as DbError.

#include "foundation/db/recordset.h"

#include <QList>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::cashdesk {

// The goods by spid, columns spid and ming: all of them for `countedType` 0, else the goods that
// card type counts.
db::Recordset saleGoods(db::Connection &conn, qint64 userid, qint64 countedType);
// The goods whose name or code is exactly the text, by spid; none for an empty text.
QList<qint64> findSaleGoods(db::Connection &conn, qint64 userid, const QString &text);
// Whether some card type of the account counts the goods: only such goods go on a counted card.
bool isCountedGoods(db::Connection &conn, qint64 userid, qint64 spid);

} // namespace tavelro::cashdesk
