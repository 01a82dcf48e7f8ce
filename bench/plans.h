#pragma once
// The plan a back end chooses for a statement, printed for a benchmark's record: SQLite's query
// plan for the statement with its values bound, or PostgreSQL's plan as it ran, with the rows
// each step read, for the statement with its values written in (see tests/support/plans.h). The
// values are the benchmark's own numbers, names and dates.

#include "tests/support/plans.h"

#include "foundation/db/adoconn.h"

#include <QTextStream>

namespace tavelro::bench {

inline void printPlan(db::Connection &conn, const QString &what, const db::Sql &sql)
{
    QTextStream out(stdout);
    out << "  plan of " << what << ":\n";
    const bool pg = conn.backend() == db::Backend::Postgres;
    for (const QString &line : test::planOf(conn, sql, pg ? test::Planned::Ran : test::Planned::AsIs))
        out << "    " << line << '\n';
}

} // namespace tavelro::bench
