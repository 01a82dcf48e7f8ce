#include "memberreports.h"

#include "foundation/db/adoconn.h"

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

} // namespace tavelro::reports
