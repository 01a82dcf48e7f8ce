#pragma once
// A delete that checks nothing refers to a row, and a posting that adds a reference to it, take
// turns on that row: the delete locks it before its check (lockForChange), the posting locks it
// before it writes the reference (lockForUse, or Sql::forUse() on the read that finds it). On the
// service back end each waits for the other's commit, and what comes second then sees what came
// first: the delete finds the new reference and refuses, or the posting finds the row gone. On
// the embedded back end writing transactions already take turns; the read inside the transaction
// is what tells the posting that the row is gone.

#include <QtGlobal>

namespace tavelro::db {

class Connection;

// Inside a transaction (throws DbError outside one): locks the account's row of `table` whose
// column `key` holds `id` against its deletion until the commit, and tells whether it is there.
// Table and column names come from code.
bool lockForUse(Connection &conn, const char *table, const char *key, qint64 id, qint64 userid);

// Inside a transaction: locks the account's row for its change or deletion until the commit, and
// tells whether it is there. A delete takes it before its reference checks, which then see every
// posting that named the row; it may ignore the answer, for a row that is gone needs no lock and
// the delete then removes nothing. A change that takes it (rather than lockForUse()) does not
// deadlock with another change of the row that would alter a unique column.
bool lockForChange(Connection &conn, const char *table, const char *key, qint64 id, qint64 userid);

} // namespace tavelro::db
