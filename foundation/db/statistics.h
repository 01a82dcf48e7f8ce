#pragma once
// The embedded back end's statistics for the query planner: an analysis of a table with its
// account's figures put right, run on a connection given, or beside the program's work.
//
// After a posting's commit the analyses it asked for (an import's tables, the hourly upkeep's)
// go to a thread and a connection of their own: the posting returns at once, and the write lock
// is held for the analysis alone, without waiting for the disk (statistics are no data: a power
// cut may lose them, never a posting). Each connection of the process reads the statistics again
// at its next statement after an analysis beside committed; other workstations read them when
// they connect.

#include <QString>
#include <QtGlobal>

class QSqlDatabase;

namespace tavelro::db {

struct Table;

// Rows an analysis of the embedded back end reads per index: enough for the planner's estimates,
// and an analysis of a million-row table takes a millisecond instead of seconds.
inline constexpr int AnalysisLimit = 1000;

// Runs `statement` (an ANALYZE of one table) on the embedded connection `db` and, for a table of
// the model (`table`, or none), puts its account's figures right, in one writing transaction.
// Waits for the write lock as the connection waits. Returns whether the statistics changed;
// statistics help, they are not data: a failure is logged, not thrown.
bool analyseEmbedded(const QSqlDatabase &db, const QString &statement, const Table *table);

// Hands the analysis to the thread beside, which runs it on a connection of its own to the
// embedded `file` after those handed over before; one handed over already and not yet begun is
// not asked again.
void analyseBeside(const QString &file, const QString &statement, const Table *table);
// How many analyses beside have committed in this process.
quint64 analysesBeside();
// Until release, the thread beside begins no analysis (for tests: what a posting does while its
// analyses wait).
void holdAnalysesBeside();
void releaseAnalysesBeside();
// Whether the thread beside runs, an analysis or waiting to begin one (for tests: that none
// outlives the application).
bool analysesBesideRunning();
// Waits until every analysis handed over so far has ended, committed or given up (for tests and
// benchmarks).
void waitForAnalysesBeside();
// Ends the thread beside without waiting for the write lock: an analysis running is stopped, one
// that waits for the lock or is not begun is given up. The application's end does this by itself,
// before it takes anything apart, and so does the process's exit; an analysis handed over later
// starts the thread again.
void stopAnalysesBeside();

} // namespace tavelro::db
