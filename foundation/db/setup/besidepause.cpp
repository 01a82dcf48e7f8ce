// What the embedded back end's work beside the tills does between two ranges: the tills waiting
// for the file take their turn, and the write-ahead log is kept in bounds.

#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/beside.h"

#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tavelro::db::setup {

// A range of 20,000 rows takes about a tenth of a second on a workstation.
int RangeRows = 20000;
std::function<void(const QString &, qint64)> AfterRangeFilled;
// Beside a reader's snapshots one after another, each wait lasts until the second snapshot after
// the last range ends, so the fewer the waits the sooner the upgrade is done: at 96 MiB, a
// million journal rows and timings beside 10-second snapshots took 14 minutes, a wait every
// 20 s. A range writes up to about 10 MiB of log past the bound (4.3 MiB of the journal's copy
// there), so what the upgrade leaves in the log stays under 128 MiB.
qint64 LogAllowedBeside = 96 * 1024 * 1024;

namespace {

struct Log
{
    qint64 frames = 0, takenIn = 0;
};

// The write-ahead log as far as it is taken into the file: a passive checkpoint copies what no
// reader's snapshot still needs, and waits for no reader and holds no till. While another
// connection is inside a checkpoint (a till's own after its commit, once the log is past a
// thousand pages) SQLite answers busy with no figures: that is no answer, and it looks again.
Log takeInTheLog(Session &s)
{
    for (;;) {
        QSqlQuery q = s.exec(Sql("pragma wal_checkpoint(PASSIVE)"));
        if (q.next() && q.value(0).toInt() == 0)
            return { q.value(1).toLongLong(), q.value(2).toLongLong() };
        q.finish();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether the log, taken in whole, started over now: it cannot while a reader holds a snapshot
// that began before it was taken in whole. The check holds the write lock for a moment and waits
// for nobody: with the set-up's wait for locks, SQLite would wait for the reader with the write
// lock held, and every till with it.
bool startTheLogOver(Session &s)
{
    s.waitForLocks(false);
    const auto waitAgain = qScopeGuard([&s] { s.waitForLocks(true); });
    QSqlQuery q = s.exec(Sql("pragma wal_checkpoint(TRUNCATE)"));
    return q.next() && q.value(0).toInt() == 0;
}

// While another program holds a read snapshot, the log cannot start over and grows by all the
// work writes: 12.7 GB of a million journal rows copied beside a reader of 20-second snapshots,
// and a full disk stops every till. So past LogAllowedBeside the work writes no more until the
// log starts over. It can once it is taken in whole and no reader holds a snapshot begun before
// that: a reader begun after it reads the file alone. Writing nothing meanwhile, the work looks
// without writing, so that with snapshots one after another it goes on as soon as one begins on
// a log taken in whole: the snapshot under way when the wait began (it holds the last range) and
// the one after it (begun before that range was taken in) are all it waits for.
void waitForTheLog(Session &s, const QString &file)
{
    Log log = takeInTheLog(s);
    QSqlQuery q = s.exec(Sql("pragma page_size"));
    const qint64 allowed = LogAllowedBeside / ((q.next() ? q.value(0).toLongLong() : 4096) + 24);
    q.finish();
    const auto began = std::chrono::steady_clock::now();
    // A log shorter than at the wait's beginning started over, by a till's write.
    const qint64 first = log.frames;
    bool told = false, toldWhy = false;
    while (log.frames > allowed && log.frames >= first) {
        if (log.takenIn == log.frames && startTheLogOver(s))
            return;
        // Where no snapshot holds the log, it starts over at the first look: the operator sees
        // nothing of it. One that holds it for long is another program's, which the operator
        // can close.
        if (!std::exchange(told, true))
            s.tell(QStringLiteral("等待其他程序读完数据库…"));
        if (!toldWhy && std::chrono::steady_clock::now() - began >= std::chrono::seconds(30)) {
            toldWhy = true;
            s.tell(QStringLiteral("等待其他程序读完数据库…\n另一个程序正在读取数据库文件 %1,"
                                  "升级暂停,以免日志文件不断增大。请关闭正在读取该文件的程序"
                                  "(如备份、复制或导出工具),升级随即自动继续。")
                       .arg(file));
        }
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
// then the log is taken in, and kept in bounds (waitForTheLog()).
void afterRange(Session &s, const QString &stage, const QString &mark, const Keys &keys,
                std::chrono::steady_clock::time_point started)
{
    if (keys.last > keys.first)
        s.tell(QStringLiteral("%1 %2%").arg(stage).arg(
            std::clamp<qint64>((keys.to - keys.first) * 100 / (keys.last - keys.first), 0, 100)));
    if (AfterRangeFilled)
        AfterRangeFilled(mark, keys.to);
    std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(
        std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20)));
    waitForTheLog(s, s.config().embeddedFile());
}

} // namespace tavelro::db::setup
