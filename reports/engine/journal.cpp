#include "journal.h"

#include "cashdesk/engine/kinds.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/model.h"
#include "foundation/db/recordset.h"

namespace tavelro::reports {

namespace {

    // A figure as the list shows it: negative for a consumption.
    db::Sql signedFigure(const char *column)
    {
        const db::Sql value = db::Sql::identifier(QString::fromLatin1(column));
        return db::Sql("case when a.lei in (?,?) then -",
                       { cashdesk::kinds::Sale.lei, cashdesk::kinds::TimedSale.lei })
            + value + db::Sql(" else ") + value + db::Sql(" end");
    }

    const db::Table &journalTable()
    {
        return *db::findTable(db::Database::Yqb, u"hy_caiwumx");
    }

    // The journal read through the index of the account's keys, or of one kind's.
    db::Sql byKeys(const QString &lei)
    {
        return db::Sql::indexedBy(
            lei.isEmpty() ? db::indexOver(journalTable(), { "userid", "cwmxid" })
                          : db::indexOver(journalTable(), { "userid", "lei", "cwmxid" }));
    }

    // Every join names the account too: the service back end's keys lead with it. Each joins by
    // a unique key, so the joins add no rows.
    db::Sql journalFrom(qint64 userid, const db::Sql &readBy = {})
    {
        return db::Sql(" from hy_caiwumx a") + readBy
            + db::Sql(" left join hy_hy b on b.hyid=a.hyid and b.userid=a.userid"
                      " left join hy_hylei c on c.lid=b.lid and c.userid=a.userid"
                      " left join hy_yuangong d on d.ygid=a.ygid and d.userid=a.userid"
                      " left join hy_dian e on e.did=a.did and e.userid=a.userid"
                      " where a.userid=?",
                      { userid });
    }

    db::Sql journalColumns()
    {
        return db::Sql("select a.cwmxid, a.bianhao, a.lei, b.bianhao as kahao, b.ming,"
                       " c.ming as hylei, d.ming as jingshou, e.ming as dian, a.jine, a.mingxi,"
                       " a.shijian, a.beizhu, ")
            + signedFigure("a.jine") + db::Sql(" as xjine, ") + signedFigure("a.mingxi")
            + db::Sql(" as xmingxi");
    }

    // The rows of the account's members that match: by the member's key, which the journal's
    // index of members finds.
    db::Sql members(qint64 userid, const db::Sql &match)
    {
        return db::Sql(" and a.hyid in (select hyid from hy_hy where userid=? and ", { userid })
            + match + db::Sql(")");
    }

} // namespace

db::Sql journalSelect(qint64 userid)
{
    return journalColumns() + journalFrom(userid);
}

db::Sql journalSelectByKeys(qint64 userid, const QString &lei)
{
    return journalColumns() + journalFrom(userid, byKeys(lei));
}

QString journalKey()
{
    return QStringLiteral("a.cwmxid");
}

db::Sql journalPeriod(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() && !to.isValid())
        return {};
    return db::Sql(" and a.shijian>=? and a.shijian<?", { from, to });
}

db::Sql journalKind(const QString &lei)
{
    return lei.isEmpty() ? db::Sql() : db::Sql(" and a.lei=?", { lei });
}

db::Sql journalCard(qint64 userid, const QString &kahao)
{
    return kahao.isEmpty() ? db::Sql() : members(userid, db::Sql("bianhao=?", { kahao }));
}

db::Sql journalWhere(qint64 userid, const JournalQuery &query)
{
    db::Sql where = journalPeriod(QDateTime(query.from, QTime(0, 0)),
                                  QDateTime(query.to.addDays(1), QTime(0, 0)));
    if (!query.kahao.isEmpty())
        where += members(userid, db::Sql::contains(db::Sql("bianhao"), query.kahao));
    if (!query.ming.isEmpty())
        where += members(userid, db::Sql::contains(db::Sql("ming"), query.ming));
    if (query.did != 0)
        where += db::Sql(" and a.did=?", { query.did });
    where += journalKind(query.lei);
    if (!query.bianhao.isEmpty())
        where += db::Sql(" and ") + db::Sql::contains(db::Sql("a.bianhao"), query.bianhao);
    if (query.ygid != 0)
        where += db::Sql(" and a.ygid=?", { query.ygid });
    return where;
}

db::Sql journalTotalsSelect(qint64 userid, const db::Sql &condition)
{
    // Amounts are whole millionths, so the database's sums are exact on both back ends. The
    // conditions name the journal alone, so a period's figures and keys come from the index of
    // its times alone.
    return db::Sql("select coalesce(sum(") + signedFigure("a.jine")
        + db::Sql("), 0) as jine, coalesce(sum(") + signedFigure("a.mingxi")
        + db::Sql("), 0) as mingxi, min(a.cwmxid) as first, max(a.cwmxid) as last"
                  " from hy_caiwumx a where a.userid=?",
                  { userid })
        + condition;
}

db::Sql journalKindTotalsSelect(qint64 userid, const QString &lei)
{
    // The first and last key of each kind with rows are seeks in the journal's index of kinds
    // and keys, which the embedded back end needs for the account's too: it has no index of the
    // account's keys alone. There an analysis that read a thousand rows of one kind in that
    // index takes the kind for the whole account, and the planner would walk the journal in key
    // order from its first row for the first of a kind: told that the kind is rare, it seeks.
    const db::Sql kindOfRow = db::Sql::rare(db::Sql("c.lei=a.lei"));
    // The stored sums signed by their kind, as the list signs each row.
    return db::Sql("select coalesce(sum(x.jine), 0) as jine, coalesce(sum(x.mingxi), 0) as mingxi,"
                   " min(x.first) as first, max(x.last) as last from (select ")
        + signedFigure("a.jine") + db::Sql(" as jine, ") + signedFigure("a.mingxi")
        + db::Sql(" as mingxi, (select min(c.cwmxid) from hy_caiwumx c"
                  " where c.userid=a.userid and ")
        + kindOfRow
        + db::Sql(") as first, (select max(c.cwmxid) from hy_caiwumx c"
                  " where c.userid=a.userid and ")
        + kindOfRow
        + db::Sql(") as last from hy_caiwuhz a where a.userid=? and a.shu>0", { userid })
        + journalKind(lei) + db::Sql(") x");
}

namespace {

    JournalTotals readTotals(db::Connection &conn, const db::Sql &select)
    {
        const db::Recordset rs = conn.GetRecordset(select);
        if (rs.atEnd() || rs.isNull(u"first"))
            return {};
        return { rs.decimal(u"jine"), rs.decimal(u"mingxi"), rs.integer(u"first"),
                 rs.integer(u"last") };
    }

} // namespace

JournalTotals journalTotals(db::Connection &conn, qint64 userid, const db::Sql &condition)
{
    return readTotals(conn, journalTotalsSelect(userid, condition));
}

JournalTotals journalKindTotals(db::Connection &conn, qint64 userid, const QString &lei)
{
    return readTotals(conn, journalKindTotalsSelect(userid, lei));
}

db::Sql journalSpan(db::Backend backend, const JournalTotals &totals)
{
    // Keys start at 1: without rows the span holds none. The embedded back end, which keeps no
    // histograms, guesses a bound of a range to leave a quarter of the rows, and of two lower
    // bounds of the key starts from the one written first: from the span's, every later page
    // would read the list again from its first row. Told that the span's lower bound leaves half,
    // it starts each page after the last row read (the list's own bound, a quarter).
    if (backend == db::Backend::Sqlite)
        return db::Sql(" and likelihood(a.cwmxid>=?, 0.5) and a.cwmxid<=?",
                       { totals.first, totals.last });
    return db::Sql(" and a.cwmxid>=? and a.cwmxid<=?", { totals.first, totals.last });
}

db::Sql journalListSpan(db::Connection &conn, qint64 userid, const JournalTotals &totals,
                        const QDateTime &from, const QDateTime &to)
{
    const db::Sql period = journalPeriod(from, to);
    const db::Sql keys = journalSpan(conn.backend(), totals);
    if (period.isEmpty() || totals.first == 0)
        return period + keys;
    const db::Recordset outside = conn.GetRecordset(journalOutsideSelect(userid, totals, from, to));
    return outside.integer(u"n") == 0 ? keys : period + keys;
}

db::Sql journalOutsideSelect(qint64 userid, const JournalTotals &totals, const QDateTime &from,
                             const QDateTime &to)
{
    // Within a month of a large account the span holds tens of thousands of rows: each count
    // reads an index alone (of the account's keys, of its times), none of the journal's rows.
    return db::Sql(
        "select (select count(*) from hy_caiwumx where userid=? and cwmxid>=?"
        " and cwmxid<=?) - (select count(*) from hy_caiwumx where userid=?"
        " and shijian>=? and shijian<? and cwmxid>=? and cwmxid<=?) as n",
        { userid, totals.first, totals.last, userid, from, to, totals.first, totals.last });
}

bool journalHasOperation(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    return !conn.GetRecordset(db::Sql("select cwmxid from hy_caiwumx where bianhao=? and userid=?",
                                      { bianhao, userid }))
                .atEnd();
}

QList<NamedKey> journalOperators(db::Connection &conn, qint64 userid)
{
    QList<NamedKey> result;
    for (db::Recordset rs = conn.GetRecordset(db::Sql(
             "select ygid, ming from hy_yuangong where userid=? order by ygid", { userid }));
         !rs.atEnd(); rs.next())
        result.append({ rs.integer(u"ygid"), rs.text(u"ming") });
    return result;
}

} // namespace tavelro::reports
