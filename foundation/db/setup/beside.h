#pragma once
// What an upgrade builds beside the tills, which go on posting, before it takes its lock: then
// the lock is held for what only it allows. Each step declares its own such work in the steps'
// table (steps.cpp) as records of this kind; the driver runs them for every step a database
// lacks, and each step lands its own under the lock.

#include "foundation/db/dberror.h"
#include "foundation/db/setup/session.h"

#include <QLatin1StringView>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace tavelro::db::setup {

// A step's work beside the tills on one back end.
struct Beside
{
    Backend backend;

    // The embedded back end's: figures filled from a table's rows, a range of keys in each write
    // transaction with a pause after it in which the tills waiting for the file take their turn
    // (see fillingTriggers()). The highest key filled stays in the file (mark()) until the step
    // lands the rows above it, so that a start stopped on the way is taken up by the next.
    const char *table = nullptr; // the table whose rows they come from, and its key
    const char *key = nullptr;
    std::function<void(Session &)> make {}; // the tables they go into, made empty
    std::function<QStringList()> triggers {}; // those that keep them from the step on
    std::function<QStringList()> between {}; // those that fill them from keys in (?, ?]
    const char *markTable = nullptr; // where a second fill of the table keeps its mark
    // How many times the work of a key's row the journal's takes: a range's write transaction
    // takes RangeRows over this many keys, so that each holds the tills about as long.
    int rowsPerKey = 1;
    // Its turn among the embedded fills beside the tills, lowest first: the order the shops'
    // files have met them in, the journal's last, so that a file a till stopped on the way holds
    // the same figures filled as it did before.
    int turn = 0;

    // The service back end's: done in one go, true when done; the session remembers it, as
    // nothing of it waits in the database for another start.
    std::function<bool(Session &)> work {};

    // The table of the highest key whose rows the embedded figures hold.
    QString mark() const
    {
        return markTable ? QString::fromLatin1(markTable)
                         : QLatin1StringView(table) + QStringLiteral("_fill");
    }
};

// The marks of the embedded fills of the timings' and the journal's trigram indexes: their
// making with the other search indexes leaves those to the steps that fill them.
inline constexpr char TimingsSearchFillMark[] = "hy_jishi_search_fill";
inline constexpr char JournalFillMark[] = "hy_caiwumx_fill";

// Before the upgrade's lock: the indexes of the model a database lacks, then the work beside
// the tills of each step it lacks, once each.
void besideTheTills(Session &s, int stored);

// Under the lock, whether the work beside the tills that the step under way declares for this
// back end was done (of the fill of `table` alone where it fills more than one): the embedded
// figures get the rows above their marks and their triggers first.
bool landBeside(Session &s, QLatin1StringView table = {});

// Figures kept by triggers from the step under way on, in tables it made: either the rows filled
// beside the tills land, or `fillAll` fills them from the rows there already. The triggers are
// made in between, under the lock, so that no change of a till goes uncounted.
void keepFigures(Session &s, const QStringList &triggers, const std::function<void()> &fillAll,
                 QLatin1StringView table = {});

// Whether an embedded fill with this mark began beside the tills and waits for its step.
bool fillBegun(Session &s, const QString &mark);

// Under the upgrade's lock, a copy of a table begun beside the tills that did not take the table's
// place goes.
void dropUnfinishedCopies(Session &s);

// A fill begun beside the tills whose step an earlier version of the program landed in full
// leaves its mark and triggers, which fire no more: they go.
void dropLandedFills(Session &s, int stored);

// The records of the steps' work beside the tills: the embedded back end's
// (besideembedded.cpp)...
const Beside *kindTotalsFilled();
const Beside *timingsSearchFilled();
const Beside *dailyTotalsFilled();
const Beside *timingDaysFilled();
const Beside *memberGramsFilled();
const Beside *memberNumberGramsFilled();
const Beside *timingNumberGramsFilled();
// ... and the service back end's (besideservice.cpp).
const Beside *dailyTotalsSummed();
const Beside *timingDaysGathered();
const Beside *nameCharsGathered();

// The embedded back end's part of besideTheTills(): its indexes, and its fills.
void buildIndexesBesideEmbedded(Session &s);
void fillBeside(Session &s, const Beside &f, int version);
bool finishFillBeside(Session &s, const Beside &f);

// The due indexes (by their places in the model's table) of a large embedded table made by a copy
// of it beside the tills (tablecopy.cpp); false where they are left to CREATE INDEX.
bool copyWithIndexes(Session &s, const Table &t, const std::vector<std::size_t> &due);

// The keys of an embedded work beside the tills: the first and last when it began, the last done.
struct Keys
{
    qint64 first, last, to;
};

// Between two ranges of an embedded work beside the tills (besidepause.cpp): the operator told
// `stage` and the share of `keys` done, AfterRangeFilled told `mark`, the tills' turn, and the
// log kept in bounds; the range's write transaction began at `started`.
void afterRange(Session &s, const QString &stage, const QString &mark, const Keys &keys,
                std::chrono::steady_clock::time_point started);

// A write transaction of the embedded work beside the tills that failed: rolled back, and thrown
// on where the file is held elsewhere.
void endBeside(Session &s, const DbError &e);

// The service back end's part: its indexes (its work is in its records).
void buildIndexesBeside(Session &s);

// On the service back end, the members' table locked before the upgrade's first change, and the
// indexes retired by it dropped after its commit.
void lockTheMembers(Session &s);
void dropRetiredIndexes(Session &s);

// The rows the embedded back end fills in each write transaction beside the tills, and who is
// told after each range (see setRowsFilledAtOnce(), setAfterRangeFilled()).
extern int RangeRows;
extern std::function<void(const QString &, qint64)> AfterRangeFilled;
// The bytes of write-ahead log past which the embedded back end writes no further range until the
// log starts over (see setLogAllowedBeside()).
extern qint64 LogAllowedBeside;

} // namespace tavelro::db::setup
