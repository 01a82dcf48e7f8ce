#pragma once
// The plan a back end chooses for a statement, for a test that pins it and a benchmark's record:
// SQLite's query plan of the statement with its values bound, a line a step; PostgreSQL's plan
// of the statement with its values written in (EXPLAIN takes no bound values there), a line a
// node and a line a detail.

#include "foundation/db/sql.h"

#include <QString>
#include <QStringList>

namespace tavelro::db {
class Connection;
}

namespace tavelro::test {

// The statement as PostgreSQL's EXPLAIN takes it: its values written in, numbers as they are,
// texts, days and times quoted. The values are a test's or a benchmark's own.
QString withValues(const db::Sql &sql, db::Backend backend);

enum class Planned {
    AsIs,
    // PostgreSQL plans a test's few rows by reading a table whole and sorting what it read,
    // whatever indexes it has: told that table scans (and sorts) cost beyond measure, it shows
    // whether an index serves the statement's conditions (and its order) at all.
    WithoutScans,
    WithoutScansOrSorts,
    // PostgreSQL runs the statement and tells the rows each step read (EXPLAIN ANALYZE).
    Ran,
    // PostgreSQL's plan with the rows it reckons each step finds.
    Estimated,
};

// The plan's lines. A statement that fails fails the test.
QStringList planOf(db::Connection &conn, const db::Sql &sql, Planned planned = Planned::AsIs);

} // namespace tavelro::test
