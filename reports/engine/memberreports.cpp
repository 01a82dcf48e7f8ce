#include "memberreports.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

#include "members/engine/memberlist.h"

namespace tavelro::reports {

namespace {

    db::Sql figureSql(MemberFigure figure)
    {
        switch (figure) {
        case MemberFigure::Balance:
            return db::Sql("a.yufu");
        case MemberFigure::Consumption:
            return db::Sql("a.xiaofei");
        case MemberFigure::Points:
            break;
        }
        return db::Sql("a.jifen");
    }

    // The card type by its key within the account; a member whose type is gone keeps its row.
    db::Sql membersFrom(qint64 userid)
    {
        return db::Sql(" from hy_hy a left join hy_hylei b on b.lid=a.lid and b.userid=a.userid"
                       " where a.userid=?",
                       { userid });
    }

    // The kept rows an account's total sums before it folds them first: a few milliseconds'
    // reading, where every posting adds a row.
    constexpr qint64 FoldAbove = 1000;

    // The figures kept per card type, of the account or of the card type of that name.
    db::Sql keptRows(qint64 userid, const std::optional<QString> &category)
    {
        db::Sql rows(" from hy_hyleihz a where a.userid=?", { userid });
        if (category)
            rows += db::Sql(" and a.lid in (select lid from hy_hylei where userid=? and ming=?)",
                            { userid, *category });
        return rows;
    }

} // namespace

QString figureColumn(MemberFigure figure)
{
    switch (figure) {
    case MemberFigure::Balance:
        return QStringLiteral("yufu");
    case MemberFigure::Consumption:
        return QStringLiteral("xiaofei");
    case MemberFigure::Points:
        break;
    }
    return QStringLiteral("jifen");
}

db::Sql memberReportSelect(qint64 userid, MemberFigure figure)
{
    return db::Sql("select a.hyid,b.ming as lei,a.bianhao,a.ming,a.dianhua,a.dizhi,a.chusheng,")
        + figureSql(figure) + db::Sql(",a.beizhu") + membersFrom(userid);
}

QString memberReportKey()
{
    return QStringLiteral("a.hyid");
}

db::Sql memberReportTotalSelect(qint64 userid, MemberFigure figure, const db::Sql &condition)
{
    return db::Sql("select sum(") + figureSql(figure) + db::Sql(") as total")
        + membersFrom(userid) + condition;
}

Decimal memberReportTotal(db::Connection &conn, qint64 userid, MemberFigure figure,
                          const db::Sql &condition)
{
    // The figures are whole millionths, so the database's sum is exact on both back ends.
    const db::Recordset rs
        = conn.GetRecordset(memberReportTotalSelect(userid, figure, condition));
    return rs.atEnd() ? Decimal() : rs.decimal(u"total");
}

db::Sql memberKeptTotalSelect(qint64 userid, MemberFigure figure,
                              const std::optional<QString> &category)
{
    return db::Sql("select count(*) as n,coalesce(sum(") + figureSql(figure)
        + db::Sql("),0) as total") + keptRows(userid, category);
}

Decimal memberReportTotal(db::Connection &conn, qint64 userid, MemberFigure figure,
                          const std::optional<QString> &category)
{
    if (conn.backend() != db::Backend::Postgres)
        return memberReportTotal(conn, userid, figure,
                                 category ? members::memberCategoryCondition(*category) : db::Sql());
    const db::Sql read = memberKeptTotalSelect(userid, figure, category);
    {
        const db::Recordset rs = conn.GetRecordset(read);
        if (rs.integer(u"n") <= FoldAbove)
            return rs.decimal(u"total");
    }
    foldMemberTotals(conn, userid);
    return conn.GetRecordset(read).decimal(u"total");
}

void foldMemberTotals(db::Connection &conn, qint64 userid)
{
    if (conn.backend() != db::Backend::Postgres)
        return;
    // Two folds at once could take the same rows' locks in different orders; the second leaves
    // them. Postings only ever add rows, which no fold waits for or holds.
    db::Transaction transaction(conn);
    const db::Recordset lock = conn.GetRecordset(
        db::Sql("select case when pg_try_advisory_xact_lock(20070003,hashint8(?)) then 1 else 0"
                " end as got",
                { userid }));
    if (lock.integer(u"got") == 0)
        return;
    conn.ExecuteSql(db::Sql(
        "with gone as (delete from hy_hyleihz where userid=?"
        " returning userid,lid,yufu,xiaofei,jifen)"
        " insert into hy_hyleihz (userid,lid,yufu,xiaofei,jifen) select userid,lid,sum(yufu),"
        "sum(xiaofei),sum(jifen) from gone group by userid,lid"
        " having sum(yufu)<>0 or sum(xiaofei)<>0 or sum(jifen)<>0",
        { userid }));
    transaction.commit();
}

} // namespace tavelro::reports
