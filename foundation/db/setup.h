#pragma once
// Making and upgrading the databases. The embedded back end does this itself on first use; a
// service database is set up by the separate tavelro-dbsetup command. Both throw DbError.

#include "dbconfig.h"

namespace tavelro::db {

// Creates whatever is missing (files or schemas, tables, initial data) and brings an older schema
// up to date. Safe to run again on a database that is current.
void ensureDatabase(const DbConfig &config);

// The schema version a database holds, or 0 when it has none yet.
int storedSchemaVersion(const DbConfig &config);

} // namespace tavelro::db
