#include "stockqueries.h"
#include "kinds.h"

#include "documents/numbers.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"

namespace tavelro::goods {

namespace {

    // Unique keys keep at most one stock row per goods (and store), so the left join gives the
    // same rows as a lookup per goods, in one pass.
    db::Sql stockFrom(qint64 userid, qint64 did)
    {
        db::Sql from(" from hy_shangpin a join hy_splei b on b.leiid=a.leiid");
        if (did == 0)
            from += db::Sql(" left join hy_kucun k on k.spid=a.spid and k.userid=?", { userid });
        else
            from += db::Sql(" left join hy_ckkucun k on k.spid=a.spid and k.userid=? and k.did=?",
                            { userid, did });
        return from + db::Sql(" where a.jiru=1 and a.userid=?", { userid });
    }

    db::Sql stockColumn(qint64 did)
    {
        return did == 0 ? db::Sql("coalesce(k.kucun, 0)") : db::Sql("coalesce(k.ckkucun, 0)");
    }

} // namespace

db::Sql stockListSelect(qint64 userid, qint64 did)
{
    return db::Sql("select a.spid, b.lei, a.ming, a.bianma, a.danwei, ") + stockColumn(did)
        + db::Sql(" as kucun") + stockFrom(userid, did);
}

QString stockListKey()
{
    return QStringLiteral("a.spid");
}

Decimal stockTotal(db::Connection &conn, qint64 userid, qint64 did, const db::Sql &condition)
{
    // Stock is kept as whole millionths, so the database's sum is exact on both back ends.
    const db::Recordset rs
        = conn.GetRecordset(db::Sql("select sum(") + stockColumn(did) + db::Sql(") as total")
                            + stockFrom(userid, did) + condition);
    return rs.atEnd() ? Decimal() : rs.decimal(u"total");
}

Period Period::days(QDate first, QDate last)
{
    return { QDateTime(first, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0)) };
}

Period Period::month(int year, int month)
{
    const QDate first(year, month, 1);
    return { QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0)) };
}

db::Sql movementsSelect(qint64 userid, qint64 spid, qint64 did, const Period &period)
{
    db::Sql sql("select a.kcmxid, a.bianhao, a.lei, d.ming as yuangong, b.ming, b.bianma,"
                " c.lei as splei, a.shu, a.jia, a.jine, a.beizhu, a.shijian"
                " from hy_kucunmx a"
                " left join hy_shangpin b on b.spid=a.spid"
                " left join hy_splei c on c.leiid=b.leiid"
                " left join hy_yuangong d on d.ygid=a.ygid"
                " where a.spid=? and a.userid=?",
                { spid, userid });
    if (did != 0)
        sql += db::Sql(" and a.did=?", { did });
    if (!period.isAll())
        sql += db::Sql(" and a.shijian>=? and a.shijian<?", { period.from, period.to });
    return sql;
}

QString movementsKey()
{
    return QStringLiteral("a.kcmxid");
}

bool documentHasMovements(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    // A stock document's number is taken exactly while a movement carries it, whatever its kind.
    return documents::numberUsed(conn, userid, kinds::Purchase, bianhao);
}

QString goodsName(db::Connection &conn, qint64 userid, qint64 spid)
{
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select ming from hy_shangpin where spid=? and userid=?", { spid, userid }));
    return rs.atEnd() ? QString() : rs.text(u"ming");
}

} // namespace tavelro::goods
