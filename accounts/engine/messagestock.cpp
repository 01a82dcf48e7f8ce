/*
 * Spends and checks an account's message count in cangku over the messages connection.
 */
#include "messagestock.h"

#include "foundation/db/adoconn.h"

namespace tavelro::accounts {

bool takeOneMessage(db::Connection &sms, qint64 userid)
{
    // Exactly one affected row means a message was taken. Zero means the count was already 0 or
    // the account has no row.
    return sms.ExecuteSql(db::Sql("update cangku set shu=shu-1 where yhid=? and shu>=1", { userid }))
        == 1;
}

bool messageLeft(db::Connection &sms, qint64 userid)
{
    const db::Recordset rs = sms.GetRecordset(db::Sql("select shu from cangku where yhid=?", { userid }));
    return !rs.isEmpty() && rs.integer(u"shu") > 0;
}

} // namespace tavelro::accounts
