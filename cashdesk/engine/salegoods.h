#pragma once
// What the checkout's goods list offers: every goods of the account, or on a counted card only the
// goods its type counts (the goods field finds by goods::findGoods). Database failures are thrown as DbError.

#include "foundation/db/recordset.h"
#include "foundation/db/sql.h"

namespace tavelro::db {
class Connection;
}

namespace tavelro::cashdesk {

// Every goods of the account, columns spid and ming: the statement up to its account filter, read
// by saleGoodsKey() a page at a time as the list is scrolled (see db::Cursor), so a shop of
// 100,000 goods opens the checkout as fast as one of a few hundred.
db::Sql saleGoodsSelect(qint64 userid);
QString saleGoodsKey();
// The goods the counted card type counts, by spid, columns spid and ming: the type's own rows,
// read at once.
db::Recordset countedGoods(db::Connection &conn, qint64 userid, qint64 lid);

} // namespace tavelro::cashdesk
