/*
 * Reads the account's yonghu row by yhid to tell whether the account exists and to give its name
 * and phone. Each call runs its own query.
 */
#include "shopaccount.h"

#include "foundation/db/adoconn.h"

namespace tavelro::accounts {

namespace {

    db::Recordset accountRow(db::Connection &accounts, qint64 userid)
    {
        return accounts.GetRecordset(
            db::Sql("select yhid,ming,dianhua from yonghu where yhid=?", { userid }));
    }

} // namespace

bool accountExists(db::Connection &accounts, qint64 userid)
{
    return !accountRow(accounts, userid).atEnd();
}

QString accountName(db::Connection &accounts, qint64 userid)
{
    const db::Recordset rs = accountRow(accounts, userid);
    // A missing account yields an empty string rather than an error.
    return rs.atEnd() ? QString() : rs.text(u"ming");
}

QString accountPhone(db::Connection &accounts, qint64 userid)
{
    const db::Recordset rs = accountRow(accounts, userid);
    return rs.atEnd() ? QString() : rs.text(u"dianhua");
}

} // namespace tavelro::accounts
