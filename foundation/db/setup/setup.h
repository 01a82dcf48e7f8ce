#pragma once
// Making and upgrading the databases. The embedded back end does this itself on first use; a
// service database is set up by the separate tavelro-dbsetup command. Both throw DbError.

#include "foundation/db/dbconfig.h"

#include <QString>

#include <chrono>
#include <functional>

namespace tavelro::db {

// Whether the set-up first reads an existing embedded file through: after an unclean end (a crash,
// a power cut) its pages may be damaged, and SQLite's quick check finds that before anything is
// written. It reads the whole file, so a clean start goes without it.
enum class FileCheck { None, Quick };

// What an upgrade is doing, in the operator's words ("整理计时消费 35%"), told from the thread
// that runs it as it goes on to the next part or range.
using UpgradeProgress = std::function<void(const QString &stage)>;

// Creates whatever is missing (files or schemas, tables, initial data) and brings an older schema
// up to date. Safe to run again on a database that is current. A damaged file (see damage.h) is
// refused with its text before the first write.
// An embedded file another connection holds locked is waited for as long as `busyWait`; then the
// set-up gives up with SQLite's busy code (see isHeldElsewhere()), its schema as it was: of an
// upgrade's figures filled beside the tills, what it filled stays, and the next start goes on
// from there. True when the file was read through (the quick check), as before every upgrade of an
// embedded file whatever `check` says.
bool ensureDatabase(const DbConfig &config, FileCheck check = FileCheck::None,
                    std::chrono::milliseconds busyWait = std::chrono::minutes(1),
                    const UpgradeProgress &progress = {});

// Whether ensureDatabase() would bring an embedded file of an older schema up to date: the work
// that takes minutes on a large shop. False for the service back end and for a file not made
// yet. Throws as ensureDatabase() does for a file it cannot open.
bool embeddedUpgradeDue(const DbConfig &config, std::chrono::milliseconds busyWait);

// How many rows the upgrade fills beside the tills in each write transaction (20,000 unless
// told); tests make it small, to change rows between two of them.
void setRowsFilledAtOnce(int rows);

// Called beside the tills after each range the upgrade fills, with the table that keeps the
// fill's mark (on the service back end, the table the range's rows come from) and the last key
// filled; none unless set. Tests park the fill there, to change rows on both sides of a known
// mark, or count the ranges.
void setAfterRangeFilled(std::function<void(const QString &mark, qint64 to)> call);

// How large the embedded file's write-ahead log may grow before the upgrade writes no further
// range beside the tills until the log starts over (96 MiB unless told); the bound before is
// returned. Tests make it small, to wait after a few ranges.
qint64 setLogAllowedBeside(qint64 bytes);

// On the service back end, the indexes an upgrade retired and could not drop at once, as a till
// held their table, go at a later start; a table held still leaves them to the next (it waits a
// moment at most).
void dropRetiredIndexes(const DbConfig &config);

// The schema version a database holds, or 0 when it has none yet.
int storedSchemaVersion(const DbConfig &config);

} // namespace tavelro::db
