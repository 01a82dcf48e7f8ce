#include "stockqueries.h"
#include "kinds.h"

#include "documents/numbers.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"
#include "foundation/db/transaction.h"
#include "foundation/util/days.h"

namespace tavelro::goods {

namespace {

    // Every join names the account too: the service back end's keys lead with it, and without it
    // a look-up by the other key alone reads through the whole index. Unique keys keep at most
    // one stock row per goods (and store), so the left join gives the same rows as a lookup per
    // goods, in one pass. SQLite takes the goods before their categories, as the cross join names
    // them, and so reads them in key order: left to choose, it began with the few categories and
    // sorted all their goods for the first page.
    db::Sql stockFrom(qint64 userid, qint64 did)
    {
        db::Sql from(" from hy_shangpin a cross join hy_splei b");
        if (did == 0)
            from += db::Sql(" left join hy_kucun k on k.spid=a.spid and k.userid=a.userid");
        else
            from += db::Sql(
                " left join hy_ckkucun k on k.spid=a.spid and k.userid=a.userid and k.did=?",
                { did });
        return from
            + db::Sql(" where b.leiid=a.leiid and b.userid=a.userid and a.jiru=1 and a.userid=?",
                      { userid });
    }

    db::Sql stockColumn(qint64 did)
    {
        return did == 0 ? db::Sql("k.kucun") : db::Sql("k.ckkucun");
    }

} // namespace

db::Sql stockListSelect(qint64 userid, qint64 did)
{
    return db::Sql("select a.spid, b.lei, a.ming, a.bianma, a.danwei, coalesce(") + stockColumn(did)
        + db::Sql(", 0) as kucun") + stockFrom(userid, did);
}

QString stockListKey()
{
    return QStringLiteral("a.spid");
}

Decimal stockTotal(db::Connection &conn, qint64 userid, qint64 did, const db::Sql &condition)
{
    return db::runPosting(conn, [&]() -> Decimal {
        // Stock is kept as whole millionths, so the database's sum is exact on both back ends. Goods
        // without a stock row add nothing, so the sum walks the stock rows and looks up the goods
        // and category of each by key, reading every row once. SQLite takes the tables in the order
        // a cross join names them: left to choose, it went through the categories and read the goods
        // of each by an index, ten times the work.
        db::Sql sql = db::Sql("select sum(") + stockColumn(did) + db::Sql(") as total");
        if (did == 0)
            sql += db::Sql(" from hy_kucun k cross join hy_shangpin a cross join hy_splei b"
                           " where k.userid=?",
                           { userid });
        else
            sql += db::Sql(" from hy_ckkucun k cross join hy_shangpin a cross join hy_splei b"
                           " where k.userid=? and k.did=?",
                           { userid, did });
        sql += db::Sql(" and a.spid=k.spid and a.userid=k.userid and a.jiru=1"
                       " and b.leiid=a.leiid and b.userid=a.userid");
        sql += condition;
        const auto read = [&] {
            const db::Recordset rs = conn.GetRecordset(sql);
            return rs.atEnd() ? Decimal() : rs.decimal(u"total");
        };
        if (conn.backend() != db::Backend::Postgres || conn.inTransaction())
            return read();
        // PostgreSQL prices a hash join of two table scans below a merge of the stock and the goods
        // in key order, though the merge reads the stock from its index alone and runs at a third of
        // the time over 100,000 goods; and workers of its own only slow so short a statement. The two
        // settings hold for this transaction alone, so nothing else the connection runs plans
        // without them (inside a posting's transaction they would last to its end: the sum then runs
        // as planned).
        db::Transaction transaction(conn);
        conn.GetRecordset(db::Sql("select set_config('enable_hashjoin', 'off', true),"
                                  " set_config('max_parallel_workers_per_gather', '0', true)"));
        const Decimal total = read();
        transaction.commit();
        return total;
    });
}

Period Period::days(QDate first, QDate last)
{
    return { dayStart(first), dayStart(last.addDays(1)) };
}

Period Period::month(int year, int month)
{
    const QDate first(year, month, 1);
    return { dayStart(first), dayStart(first.addMonths(1)) };
}

db::Sql movementsSelect(qint64 userid, qint64 spid, qint64 did, const Period &period)
{
    // The names are looked up with the account, by the keys (see stockFrom).
    db::Sql sql("select a.kcmxid, a.bianhao, a.lei, d.ming as yuangong, b.ming, b.bianma,"
                " c.lei as splei, a.shu, a.jia, a.jine, a.beizhu, a.shijian"
                " from hy_kucunmx a"
                " left join hy_shangpin b on b.spid=a.spid and b.userid=a.userid"
                " left join hy_splei c on c.leiid=b.leiid and c.userid=a.userid"
                " left join hy_yuangong d on d.ygid=a.ygid and d.userid=a.userid"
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
