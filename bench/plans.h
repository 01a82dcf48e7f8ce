#pragma once
// The plan a back end chooses for a statement, printed for a benchmark's record (see
// tests/support/plans.h).

#include "tests/support/plans.h"

#include <QTextStream>

namespace tavelro::bench {

inline void printPlan(db::Connection &conn, const QString &what, const db::Sql &sql)
{
    QTextStream out(stdout);
    out << "  plan of " << what << ":\n";
    for (const QString &step : test::planSteps(conn, sql))
        out << "    " << step << '\n';
}

} // namespace tavelro::bench
