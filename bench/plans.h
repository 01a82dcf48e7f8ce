#pragma once
// The plan a back end chooses for a statement, printed for a benchmark's record: SQLite's query
// plan for the statement with its values bound, or PostgreSQL's plan as it ran, with the rows
// each step read, for the statement with its values written in (EXPLAIN takes no bound values
// there). The values are the benchmark's own numbers, names and dates.

#include "foundation/db/adoconn.h"
#include "foundation/db/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace tavelro::bench {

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

inline void printPlan(db::Connection &conn, const QString &what, const db::Sql &sql)
{
    QTextStream out(stdout);
    out << "  plan of " << what << ":\n";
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
    while (q.next())
        out << "    " << q.value(pg ? 0 : 3).toString() << '\n';
}

} // namespace tavelro::bench
