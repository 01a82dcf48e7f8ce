#include "cardchange.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

namespace tavelro::members {

db::Recordset lockMember(db::Connection &conn, qint64 userid, qint64 hyid)
{
    db::requireTransaction(conn);
    return conn.GetRecordset(
        db::Sql("select bianhao,ming,dianhua,lid,zuofei,yufu,daoqi from hy_hy where hyid=? and "
                "userid=?",
                { hyid, userid })
        + db::Sql::forUpdate());
}

void postCardChange(db::Connection &conn, qint64 userid, const JournalEntry &entry,
                    const std::optional<QDate> &expiry)
{
    writeJournal(conn, userid, entry);
    db::Sql update("update hy_hy set yufu=yufu+?",
                   { QVariant::fromValue(entry.balanceChange.value_or(Decimal())) });
    if (expiry)
        update = update + db::Sql(",daoqi=?", { *expiry });
    conn.ExecuteSql(update + db::Sql(" where hyid=? and userid=?", { entry.hyid, userid }));
    conn.announce(topics::Members);
}

std::optional<CardChange> storedCardChange(db::Connection &conn, qint64 userid,
                                           const QString &bianhao, DocKind kind)
{
    const db::Recordset row = conn.GetRecordset(
        db::Sql("select hyid,mingxi,jiudaoqi,yufuzeng from hy_caiwumx where bianhao=? and lei=? "
                "and userid=? order by cwmxid",
                { bianhao, kindText(kind), userid }));
    if (row.isEmpty())
        return std::nullopt;
    CardChange c;
    c.hyid = row.integer(u"hyid");
    c.change = row.isNull(u"yufuzeng") ? row.decimal(u"mingxi") : row.decimal(u"yufuzeng");
    if (!row.isNull(u"jiudaoqi"))
        c.previousExpiry = row.date(u"jiudaoqi");
    return c;
}

void reverseCardChange(db::Connection &conn, qint64 userid, const QString &bianhao,
                       const CardChange &change)
{
    db::Sql update("update hy_hy set yufu=yufu-?", { QVariant::fromValue(change.change) });
    if (change.previousExpiry)
        update = update + db::Sql(",daoqi=?", { *change.previousExpiry });
    conn.ExecuteSql(update + db::Sql(" where hyid=? and userid=?", { change.hyid, userid }));
    conn.announce(topics::Members);
    deleteJournal(conn, userid, bianhao);
}

} // namespace tavelro::members
