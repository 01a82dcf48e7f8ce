#pragma once
// Many rows for the grid without a service: a recursive query on an in-memory database numbers
// the rows 1..n as column i, and the caller's select list makes the columns from i.

#include "foundation/db/recordset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tavelro::test {

// selectList: the columns, e.g. "i as id, 'name' || i as ming".
inline db::Recordset generatedRows(int n, const QString &selectList)
{
    const QString name = QStringLiteral("generatedrows");
    db::Recordset rs;
    {
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        sqlite.setDatabaseName(QStringLiteral(":memory:"));
        if (!sqlite.open())
            qFatal("no sqlite");
        QSqlQuery q(sqlite);
        q.prepare(QStringLiteral("with recursive r(i) as (select 1 union all select i+1 from r "
                                 "where i<?) select ")
                  + selectList + QStringLiteral(" from r"));
        q.addBindValue(n);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        rs = db::Recordset::fromQuery(q);
    }
    QSqlDatabase::removeDatabase(name);
    return rs;
}

} // namespace tavelro::test
