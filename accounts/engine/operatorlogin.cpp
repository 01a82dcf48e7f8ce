/*
 * Finds an operator by level, employee number and password digest within one account, and tells
 * whether the built-in administrator's number still has its default password. An OperatorLogin
 * object counts misses across attempts.
 */
#include "operatorlogin.h"
#include "builtinadmin.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

using db::Sql;

std::optional<OperatorRow> findOperator(db::Connection &conn, qint64 userid, const QString &level,
                                        const QString &number, const QString &password)
{
    db::Recordset rs = conn.GetRecordset(
        Sql("select ygid,bianhao,jibie from hy_yuangong where jibie=? and bianhao=? and mima=? "
            "and userid=?",
            { level, number, CMd5::HexDigest(password), userid }));
    // A wrong level, number or password all give nullopt alike, so the caller cannot tell which
    // one was wrong.
    if (rs.atEnd())
        return std::nullopt;
    return OperatorRow { rs.integer(u"ygid"), rs.text(u"bianhao"), rs.text(u"jibie") };
}

bool hasDefaultAdminPassword(db::Connection &conn, qint64 userid)
{
    // Only the number and the default digest are matched, not the level, so a demoted
    // administrator still keeping the default password counts.
    return !conn.GetRecordset(
                    Sql("select ygid from hy_yuangong where bianhao=? and mima=? and "
                        "userid=?",
                        { builtinAdminNumber(), CMd5::HexDigest(builtinAdminPassword()), userid }))
                .isEmpty();
}

OperatorLogin::Result OperatorLogin::attempt(db::Connection &conn, qint64 userid,
                                             const QString &level, const QString &number,
                                             const QString &password)
{
    // An empty number is answered before the limit and is never counted as a miss.
    if (number.isEmpty())
        return { Outcome::NumberMissing, {} };
    if (m_failures >= AllowedFailures)
        return { Outcome::TooManyAttempts, {} };
    if (std::optional<OperatorRow> op = findOperator(conn, userid, level, number, password))
        return { Outcome::LoggedIn, *op };
    // After four misses, the fifth attempt returns TooManyAttempts without querying. A thrown
    // DbError from findOperator leaves the count unchanged.
    ++m_failures;
    return { Outcome::Failed, {} };
}

} // namespace tavelro::accounts
