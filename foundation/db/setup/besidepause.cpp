// What the embedded back end's work beside the tills does between two ranges: the tills waiting
// for the file take their turn, and the write-ahead log is kept in bounds.

#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/beside.h"

#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tavelro::db::setup {

// A range of 20,000 rows takes about a tenth of a second on a workstation.
int RangeRows = 20000;
std::function<void(const QString &, qint64)> AfterRangeFilled;
// A range of the journal's copy at 1,000,000 rows wrote up to 1,100 pages (4.3 MiB) of log: what
// the upgrade leaves in it stays well under 128 MiB.
qint64 LogAllowedBeside = 32 * 1024 * 1024;

namespace {

struct Log
{
    qint64 frames = 0, takenIn = 0;
};

// What of the write-ahead log is taken into the file: a passive checkpoint copies what no
// reader's snapshot still needs, and waits for no reader and holds no till.
Log takeInTheLog(Session &s)
{
    QSqlQuery q = s.exec(Sql("pragma wal_checkpoint(PASSIVE)"));
    return q.next() ? Log { q.value(1).toLongLong(), q.value(2).toLongLong() } : Log {};
}

// While another program holds a read snapshot, the log cannot start over and grows by all the
// work writes: 12.7 GB of a million journal rows copied beside a reader of 20-second snapshots,
// and a full disk stops every till. So past LogAllowedBeside the work writes no more until the
// log starts over. It starts over only at a write that began once the log was taken in whole
// and while no reader holds a snapshot begun before that; a reader begun after it reads the
// file alone. With snapshots one after another, every write pins the next one, so the work
// rewrites its mark as a probe only after the log has stood taken in whole and unwritten for a
// while, and doubles the while after each probe that found it held: once the while is longer
// than a snapshot, one passes without a write and the probe finds the log free.
void waitForTheLog(Session &s, const QString &markTable)
{
    Log log = takeInTheLog(s);
    QSqlQuery q = s.exec(Sql("pragma page_size"));
    const qint64 allowed
        = LogAllowedBeside / ((q.next() ? q.value(0).toLongLong() : 4096) + 24);
    q.finish();
    const qint64 began = log.frames;
    std::chrono::milliseconds quiet(0);
    qint64 seen = log.frames;
    auto since = std::chrono::steady_clock::now();
    bool told = false;
    while (log.frames > allowed && log.frames >= began) {
        const auto now = std::chrono::steady_clock::now();
        if (log.takenIn != log.frames || log.frames != seen) {
            seen = log.frames;
            since = now;
        } else if (now - since >= quiet) {
            // Written away and back: SQLite writes no page that a statement leaves as it was.
            s.plain(QStringLiteral("BEGIN IMMEDIATE"));
            for (int twice = 0; twice < 2; ++twice)
                s.plain(QStringLiteral("update %1 set mark=-1-mark").arg(markTable));
            s.plain(QStringLiteral("COMMIT"));
            quiet = std::clamp(quiet * 2, std::chrono::milliseconds(100),
                               std::chrono::milliseconds(32000));
            seen = -1;
            log = takeInTheLog(s);
            continue;
        }
        // Where no snapshot holds the log, the first probe starts it over: the operator sees
        // nothing of it.
        if (!std::exchange(told, true))
            s.tell(QStringLiteral("等待其他程序读完数据库…"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = takeInTheLog(s);
    }
}

} // namespace

// A write transaction of the embedded back end's work beside the tills that failed: it rolls
// back and leaves its part to the upgrade's lock, unless the file is held elsewhere, for which
// the upgrade would wait as long again.
void endBeside(Session &s, const DbError &e)
{
    quietly(s, QStringLiteral("ROLLBACK"));
    if (isHeldElsewhere(e))
        throw e;
}

// After a range's write transaction beside the tills: the operator is told the share of the
// keys done, of all up to the last key then (work taken up again after a stop goes on from what
// it had), and the tills waiting for the file take their turn in a pause as long as the range
// took, and long enough for a till's wait, which looks again every 10 ms at most, to look twice;
// then the log is taken in (waitForTheLog(), which rewrites the mark in `markTable`).
void afterRange(Session &s, const QString &stage, const QString &mark, const QString &markTable,
                const Keys &keys, std::chrono::steady_clock::time_point started)
{
    if (keys.last > keys.first)
        s.tell(QStringLiteral("%1 %2%").arg(stage).arg(
            std::clamp<qint64>((keys.to - keys.first) * 100 / (keys.last - keys.first), 0, 100)));
    if (AfterRangeFilled)
        AfterRangeFilled(mark, keys.to);
    std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(
        std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20)));
    waitForTheLog(s, markTable);
}

} // namespace tavelro::db::setup
