#pragma once
// Work a subsystem wants done on an account's data from time to time, beside the postings: the
// program's connection to the main database runs every task registered here once an hour, at
// the first commit after the hour (see Connection::setUpkeep()), for the account logged in.
// Each subsystem registers its tasks once at start-up.
//
//     db::registerUpkeep(u"会员统计"_s, [](db::Connection &conn, qint64 userid) { ... });

#include <QString>

#include <functional>

namespace tavelro::db {

class Connection;

// A task never waits for a posting or for another workstation's task, and throws DbError when
// the database refuses it; the next hour tries again.
using UpkeepTask = std::function<void(Connection &conn, qint64 userid)>;

// A name registered again replaces its earlier task.
void registerUpkeep(const QString &name, UpkeepTask task);
// Runs every registered task for the account on the connection, outside a transaction; one that
// fails is logged and the others still run.
void runUpkeep(Connection &conn, qint64 userid);

} // namespace tavelro::db
