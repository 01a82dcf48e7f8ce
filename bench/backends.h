#pragma once
// The command line of the window benchmarks: `bench [rounds [embedded|postgres]]`. Runs the
// measurement on the embedded back end and, when TAVELRO_TEST_PG names a server, on PostgreSQL;
// a second argument runs that back end alone.

#include "tests/support/testservice.h"

#include <QString>
#include <algorithm>
#include <functional>

namespace tavelro::bench {

inline int runOnBackends(int argc, char **argv, int defaultRounds,
                         const std::function<void(db::Backend, int rounds)> &run)
{
    const int rounds
        = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : defaultRounds;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only != u"postgres")
        run(db::Backend::Sqlite, rounds);
    if (only != u"embedded" && test::postgresAvailable())
        run(db::Backend::Postgres, rounds);
    return 0;
}

} // namespace tavelro::bench
