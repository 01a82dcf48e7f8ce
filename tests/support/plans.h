#pragma once
// The plan a back end chooses for a statement, for the tests that pin one and the benchmarks that
// print one: SQLite's query plan for the statement with its values bound, or PostgreSQL's plan
// as it ran, with the rows each step read, for the statement with its values written in (EXPLAIN
// takes no bound values there). The values are the caller's own numbers, names and dates.

#include "foundation/db/adoconn.h"
#include "foundation/db/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace tavelro::test {

inline QString withValues(const db::Sql &sql, db::Backend backend)
{
    const db::Sql::Rendered r = sql.render(backend);
    QString text;
    int next = 0;
    for (const QChar c : r.text) {
        if (c != u'?') {
            text += c;
            continue;
        }
        const QVariant v = r.values.at(next++);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            text += v.toString();
            break;
        case QMetaType::QDateTime:
            text += u'\'' + v.toDateTime().toString(Qt::ISODate) + u'\'';
            break;
        default:
            text += u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        }
    }
    return text;
}

// The steps of the plan, one a line; a statement the back end refuses stops the run.
inline QStringList planSteps(db::Connection &conn, const db::Sql &sql)
{
    QSqlQuery q(conn.handle());
    const bool pg = conn.backend() == db::Backend::Postgres;
    if (pg) {
        q.exec(QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF) ")
               + conn.nativeText(withValues(sql, conn.backend())));
    } else {
        const db::Sql::Rendered r = sql.render(conn.backend());
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + conn.nativeText(r.text));
        for (int i = 0; i < r.values.size(); ++i)
            q.bindValue(i, r.values.at(i));
        q.exec();
    }
    if (q.lastError().isValid())
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList steps;
    while (q.next())
        steps << q.value(pg ? 0 : 3).toString();
    return steps;
}

} // namespace tavelro::test
