/*
 * Locks one account's row of a named table within the current transaction and reports whether it
 * exists: a select of its key column, matched by key and account, ends with the lock clause, which
 * is the only difference between the two public calls.
 */
#include "rowlock.h"
#include "adoconn.h"
#include "transaction.h"

namespace tavelro::db {

namespace {

    bool lockRow(Connection &conn, const char *table, const char *key, qint64 id, qint64 userid,
                 const Sql &mode)
    {
        // Throws outside a transaction, before any statement runs.
        requireTransaction(conn);
        const Sql column = Sql::identifier(QString::fromLatin1(key));
        // An empty result means no row matches both id and userid.
        return !conn.GetRecordset(Sql("select ") + column + Sql(" from ")
                                  + Sql::identifier(QString::fromLatin1(table)) + Sql(" where ")
                                  + column + Sql("=? and userid=?", { id, userid }) + mode)
                    .isEmpty();
    }

} // namespace

bool lockForUse(Connection &conn, const char *table, const char *key, qint64 id, qint64 userid)
{
    return lockRow(conn, table, key, id, userid, Sql::forUse());
}

bool lockForChange(Connection &conn, const char *table, const char *key, qint64 id, qint64 userid)
{
    return lockRow(conn, table, key, id, userid, Sql::forUpdate());
}

} // namespace tavelro::db
