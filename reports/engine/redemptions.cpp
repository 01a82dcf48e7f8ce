#include "redemptions.h"

#include "members/engine/notices.h"
#include "members/engine/topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

namespace tavelro::reports {

db::Sql redemptionsSelect(qint64 userid, const QString &bianhao, const goods::Period &period)
{
    // The card names the member, so only a member that is there has redemptions to list; the
    // gift and the employee may be gone.
    db::Sql sql("select a.hyclid,b.bianhao,b.ming,d.wupin,c.ming as jingshou,a.jifen1,a.jifen2,"
                "a.jifen3,a.shijian,a.beizhu"
                " from hy_hyjifencl a"
                " join hy_hy b on b.hyid=a.hyid and b.userid=a.userid"
                " left join hy_yuangong c on c.ygid=a.ygid and c.userid=a.userid"
                " left join hy_hyduihuan d on d.hydhid=a.hydhid and d.userid=a.userid"
                " where a.userid=? and b.bianhao=?",
                { userid, bianhao });
    if (!period.isAll())
        sql += db::Sql(" and a.shijian>=? and a.shijian<?", { period.from, period.to });
    return sql;
}

QString redemptionsKey()
{
    return QStringLiteral("a.hyclid");
}

bool deleteRedemption(db::Connection &conn, qint64 userid, qint64 hyclid)
{
    return db::runPosting(conn, [&]() -> bool {
        db::Transaction transaction(conn);
        // The stored row, held until the commit: a second workstation deleting the same redemption
        // waits here and then reads nothing, so its points go back once.
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select hyid,jifen2 from hy_hyjifencl where hyclid=? and userid=?",
                    { hyclid, userid })
            + db::Sql::forUpdate());
        if (rs.atEnd())
            return false;
        if (conn.ExecuteSql(db::Sql("delete from hy_hyjifencl where hyclid=? and userid=?",
                                    { hyclid, userid }))
            != 1)
            return false;
        conn.ExecuteSql(db::Sql("update hy_hy set jifen=jifen+? where hyid=? and userid=?",
                                { QVariant::fromValue(rs.decimal(u"jifen2")), rs.value(u"hyid"),
                                  userid }));
        conn.announce(members::topics::Members);
        members::withdrawNotice(conn, userid, members::redemptionKey(hyclid));
        transaction.commit();
        return true;
    });
}

} // namespace tavelro::reports
