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

QList<qint64> findSaleGoods(db::Connection &conn, qint64 userid, const QString &text)
{
    QList<qint64> found;
    if (text.isEmpty())
        return found;
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select spid from hy_shangpin where (ming=? or bianma=?) and userid=? order by spid",
                { text, text, userid }));
    for (; !rs.atEnd(); rs.next())
        found.append(rs.integer(u"spid"));
    return found;
}

bool isCountedGoods(db::Connection &conn, qint64 userid, qint64 spid)
{
    return !conn.GetRecordset(db::Sql("select spid from hy_hyjici where spid=? and userid=?"
                                      " limit 1",
                                      { spid, userid }))
                .isEmpty();
}

} // namespace tavelro::cashdesk
