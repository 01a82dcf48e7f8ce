/*
 * Builds the goods lists for the checkout: a statement over every goods of an account, returned
 * unexecuted for paged reading by spid, and an immediate read of the goods listed in hy_hyjici
 * under one lid.
 */
#include "salegoods.h"

#include "foundation/db/adoconn.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

db::Sql saleGoodsSelect(qint64 userid)
{
    return db::Sql("select spid, ming from hy_shangpin where userid=?", { userid });
}

QString saleGoodsKey()
{
    return u"spid"_s;
}

db::Recordset countedGoods(db::Connection &conn, qint64 userid, qint64 lid)
{
    // userid is bound twice so both tables are filtered to the account, and a spid row from
    // another account never joins.
    return conn.GetRecordset(db::Sql("select a.spid, a.ming from hy_shangpin a, hy_hyjici b"
                                     " where a.spid=b.spid and b.lid=? and a.userid=?"
                                     " and b.userid=? order by a.spid",
                                     { lid, userid, userid }));
}

} // namespace tavelro::cashdesk
