/*
 * Checks one account login against the accounts table by user name and the password's MD5 hex
 * digest, and counts each miss on the object so that later attempts stop once the limit is
 * reached.
 */
#include "accountlogin.h"
#include "qualifiedtable.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

using db::Sql;

AccountLogin::Result AccountLogin::attempt(db::Connection &accounts, const QString &userName,
                                           const QString &password)
{
    if (userName.isEmpty())
        return { Outcome::NameMissing, 0 };
    // This check runs before the query, so after four misses no further guess reaches the
    // database, not even a correct one. An empty name is still answered first.
    if (m_failures >= AllowedFailures)
        return { Outcome::TooManyAttempts, 0 };
    const db::Recordset rs = accounts.GetRecordset(
        Sql("select yhid from ")
        + Sql::identifier(tableOn(accounts, db::Database::Yonghu, "yonghu"))
        + Sql(" where yonghu=? and mima=?", { userName, CMd5::HexDigest(password) }));
    // Only an empty result counts as a miss. A thrown query error leaves m_failures as it was.
    if (rs.atEnd()) {
        ++m_failures;
        return { Outcome::Failed, 0 };
    }
    return { Outcome::LoggedIn, rs.integer(u"yhid") };
}

} // namespace tavelro::accounts
