/*
 * Shows the plan a back end picks for a statement. withValues writes a statement's bound values
 * into its text, since PostgreSQL's EXPLAIN is run unprepared. planOf opens a transaction that
 * nothing commits, switches off table scans or sorts in it when asked, runs the back end's EXPLAIN
 * and collects one text per result row.
 */
#include "plans.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace tavelro::test {

QString withValues(const db::Sql &sql, db::Backend backend)
{
    // Each '?' of the rendered text takes the next value in order: with "a=? and b=?" and {3,
    // "O'Neil"} the result is "a=3 and b='O''Neil'". A date and time becomes an ISO text in
    // quotes, and any other type is quoted with its quotes doubled.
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

QStringList planOf(db::Connection &conn, const db::Sql &sql, Planned planned)
{
    // The settings hold for this transaction alone, which nothing commits.
    db::Transaction transaction(conn);
    const bool pg = conn.backend() == db::Backend::Postgres;
    // The third argument true keeps each setting to this transaction; enable_sort goes off only
    // for WithoutScansOrSorts.
    if (pg && (planned == Planned::WithoutScans || planned == Planned::WithoutScansOrSorts))
        conn.GetRecordset(db::Sql("select set_config('enable_seqscan','off',true),"
                                  "set_config('enable_sort',?,true)",
                                  { planned == Planned::WithoutScansOrSorts ? u"off"_s
                                                                             : u"on"_s }));
    QSqlQuery q(conn.handle());
    if (pg) {
        const QString explain = planned == Planned::Ran
            ? u"EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF) "_s
            : planned == Planned::Estimated ? u"EXPLAIN "_s
                                            : u"EXPLAIN (COSTS OFF) "_s;
        q.exec(explain + conn.nativeText(withValues(sql, conn.backend())));
    } else {
        const db::Sql::Rendered r = sql.render(conn.backend());
        q.prepare(u"EXPLAIN QUERY PLAN "_s + conn.nativeText(r.text));
        for (int i = 0; i < r.values.size(); ++i)
            q.bindValue(i, r.values.at(i));
        q.exec();
    }
    if (q.lastError().isValid())
        throw db::DbError(q.lastError().text() + u" in "_s + q.lastQuery());
    QStringList lines;
    while (q.next())
        lines << q.value(pg ? 0 : 3).toString();
    return lines;
}

} // namespace tavelro::test
