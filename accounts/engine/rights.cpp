/*
 * Checks, loads and saves the account's rights in hy_quan, with one row per right name and quan 1
 * meaning granted. Load and save both walk the registered names, so a row whose name is not
 * registered is ignored on load and left untouched on save.
 */
#include "rights.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/rightscatalog.h"
#include "foundation/db/transaction.h"
#include "foundation/session/session.h"

namespace tavelro::accounts {

bool rightGranted(db::Connection &conn, qint64 userid, const Operator &op, const QString &right)
{
    // The name is checked before the administrator shortcut, so an unregistered name fails for
    // every operator.
    rights::requireRegistered(right);
    if (op.isAdministrator())
        return true;
    return !conn.GetRecordset(
                    db::Sql("select ming from hy_quan where ming=? and quan=1 and userid=?",
                            { right, userid }))
                .isEmpty();
}

QMap<QString, bool> loadRights(db::Connection &conn, qint64 userid)
{
    QMap<QString, bool> rights;
    // Every registered name starts as false, so a right with no row reads as not granted.
    for (const QString &name : rights::names())
        rights.insert(name, false);
    db::Recordset rs
        = conn.GetRecordset(db::Sql("select ming,quan from hy_quan where userid=?", { userid }));
    for (; !rs.atEnd(); rs.next()) {
        const auto it = rights.find(rs.text(u"ming"));
        // Rows with names the catalog does not hold are skipped.
        if (it != rights.end())
            *it = rs.flag(u"quan");
    }
    return rights;
}

void saveRights(db::Connection &conn, qint64 userid, const QMap<QString, bool> &rights)
{
    db::runPosting(conn, [&] {
        // Nothing is committed until every registered right has been written, so an exception part
        // way through leaves the transaction uncommitted.
        db::Transaction transaction(conn);
        for (const QString &name : rights::names()) {
            // value() defaults to false, so a registered name missing from the map is written as
            // 0.
            const int quan = rights.value(name, false) ? 1 : 0;
            // The schema keeps one row per account and right, so the update touches at most one row;
            // a right the account lacks is added rather than silently left ungranted.
            if (conn.ExecuteSql(db::Sql("update hy_quan set quan=? where ming=? and userid=?",
                                        { quan, name, userid }))
                == 0)
                conn.Insert(QStringLiteral("hy_quan"),
                            { { "userid", userid }, { "ming", name }, { "quan", quan } });
        }
        transaction.commit();
    });
}

} // namespace tavelro::accounts
