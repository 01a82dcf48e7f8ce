#include "salegoods.h"

#include "foundation/db/adoconn.h"

namespace tavelro::cashdesk {

db::Recordset saleGoods(db::Connection &conn, qint64 userid, qint64 countedType)
{
    if (countedType == 0)
        return conn.GetRecordset(
            db::Sql("select spid, ming from hy_shangpin where userid=? order by spid", { userid }));
    return conn.GetRecordset(db::Sql("select a.spid, a.ming from hy_shangpin a, hy_hyjici b"
                                     " where a.spid=b.spid and b.lid=? and a.userid=?"
                                     " and b.userid=? order by a.spid",
                                     { countedType, userid, userid }));
}

} // namespace tavelro::cashdesk
