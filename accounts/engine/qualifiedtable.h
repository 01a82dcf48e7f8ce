#pragma once
// A connection reaches the other databases by their qualified names ("duanxin.cangku"), and its
// own database's tables unqualified: the embedded back end knows its own file only as "main".

#include "foundation/db/adoconn.h"
#include "foundation/db/model.h"
#include "foundation/db/sql.h"

#include <QString>

namespace tavelro::accounts {

inline QString tableOn(const db::Connection &conn, db::Database owner, const char *table)
{
    const QString name = QString::fromLatin1(table);
    return conn.database() == owner ? name : db::databaseName(owner) + u'.' + name;
}

// The same as a name in a statement.
inline db::Sql tableSql(const db::Connection &conn, db::Database owner, const char *table)
{
    return db::Sql::identifier(tableOn(conn, owner, table));
}

} // namespace tavelro::accounts
