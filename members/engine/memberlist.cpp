/*
 * Builds the member list's statement, its count and its phone tally for a group message, and
 * deletes a member. memberListSelect and countMembers share the type join, so a condition over a
 * and b fits both. listPhones takes any such statement whole as a subquery. deleteMember runs as
 * one posting: lock, three use checks, delete, announce, commit.
 */
#include "memberlist.h"
#include "topics.h"

#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"

namespace tavelro::members {

namespace {

    // A left join with the account filter inside the on clause, so a member whose type row is
    // missing keeps its row with b's columns null.
    db::Sql typeJoin()
    {
        return db::Sql(" left join hy_hylei b on b.lid=a.lid and b.userid=a.userid");
    }

} // namespace

db::Sql memberListSelect(qint64 userid, bool all)
{
    db::Sql sql("select a.hyid,b.ming as lei,a.bianhao,a.ming,a.dianhua,a.dizhi,a.chusheng,"
                "a.jifen,a.yufu,a.xiaofei,b.daoqi as szdaoqi,a.daoqi,a.zuofei,c.ming as jingshou,"
                "a.beizhu from ");
    // The limit takes the newest members before any condition, so a condition narrows within
    // them.
    if (all)
        sql += db::Sql("hy_hy a");
    else
        sql += db::Sql("(select * from hy_hy where userid=? order by hyid desc limit ?) a",
                       { userid, NewestMembers });
    return sql + typeJoin()
        + db::Sql(" left join hy_yuangong c on c.ygid=a.ygid and c.userid=a.userid"
                  " where a.userid=?",
                  { userid });
}

// Counts across every member of the account, with no newest-members limit.
int countMembers(db::Connection &conn, qint64 userid, const db::Sql &condition)
{
    // The salesperson's name narrows nothing: the count leaves it out.
    return int(conn.GetRecordset(db::Sql("select count(*) as n from hy_hy a")
                                 + typeJoin() + db::Sql(" where a.userid=?", { userid })
                                 + condition)
                   .integer(u"n"));
}

QString memberListKey()
{
    return QStringLiteral("a.hyid");
}

db::Sql memberCategoryCondition(const QString &category)
{
    return db::Sql(" and b.ming=?", { category });
}

ListPhones listPhones(db::Connection &conn, const db::Sql &members)
{
    // Wraps the given statement as s. A null phone counts as empty and so as bad, and coalesce
    // keeps bad at 0 when s has no rows. Example: phones of 11 characters, 5 characters and null
    // give n 3 and bad 2.
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select count(*) as n,coalesce(sum(case when length(coalesce(s.dianhua,''))=11"
                " then 0 else 1 end),0) as bad from (")
        + members + db::Sql(") s"));
    return { int(rs.integer(u"n")), int(rs.integer(u"bad")) };
}

db::Sql elevenCharacterPhones()
{
    return db::Sql(" and length(a.dianhua)=11");
}

QString deleteMember(db::Connection &conn, qint64 userid, qint64 hyid)
{
    return db::runPosting(conn, [&]() -> QString {
        db::Transaction transaction(conn);
        // The member's row is locked before the use checks run.
        db::lockForChange(conn, "hy_hy", "hyid", hyid, userid);
        // Journal rows, redemptions and open timed sessions would lose their member.
        const db::Sql uses[] = {
            db::Sql("select hyid from hy_caiwumx where hyid=? and userid=?", { hyid, userid }),
            db::Sql("select hyid from hy_hyjifencl where hyid=? and userid=?", { hyid, userid }),
            db::Sql("select hyid from hy_jishi where hyid=? and userid=? and jiesuan=0",
                    { hyid, userid }),
        };
        for (const db::Sql &use : uses) {
            // The first check that finds a row refuses, and the transaction is left uncommitted.
            if (!conn.GetRecordset(use).isEmpty())
                return kMemberInUse;
        }
        conn.ExecuteSql(db::Sql("delete from hy_hy where hyid=? and userid=?", { hyid, userid }));
        // The Members topic is announced inside the transaction, before the commit.
        conn.announce(topics::Members);
        transaction.commit();
        return {};
    });
}

} // namespace tavelro::members
