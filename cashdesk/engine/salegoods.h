#pragma once
// What the checkout's goods list offers: every goods of the account, or on a counted card only the
// goods its type counts (the goods field finds by goods::findGoods). Database failures are thrown as DbError.

#include "foundation/db/recordset.h"

namespace tavelro::db {
class Connection;
}

namespace tavelro::cashdesk {

// The goods by spid, columns spid and ming: all of them for `countedType` 0, else the goods that
// card type counts.
db::Recordset saleGoods(db::Connection &conn, qint64 userid, qint64 countedType);

} // namespace tavelro::cashdesk
