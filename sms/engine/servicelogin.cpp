/*
 * Reads the account's login name and stored password from the yonghu table, which
 * accounts::tableSql reaches through the main connection, and percent-encodes both into a form
 * body to post to the service page.
 */
#include "servicelogin.h"

#include "accounts/engine/qualifiedtable.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavelro::sms {

ServiceLogin serviceLogin(db::Connection &conn, qint64 userid)
{
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select yonghu,mima from ")
        + accounts::tableSql(conn, db::Database::Yonghu, "yonghu")
        + db::Sql(" where yhid=?", { userid }));
    if (rs.isEmpty())
        throw db::DbError(u"帐号记录不存在"_s);
    return { rs.text(u"yonghu"), rs.text(u"mima") };
}

QByteArray serviceLoginForm(const ServiceLogin &login)
{
    // Each value is percent-encoded, so '&', '=' and non-ASCII characters cannot split or break
    // the form fields.
    return "yonghu=" + QUrl::toPercentEncoding(login.yonghu) + "&mima="
        + QUrl::toPercentEncoding(login.mima);
}

} // namespace tavelro::sms
