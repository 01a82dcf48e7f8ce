#pragma once
// A damaged embedded file is written into no further. Once SQLite reports that the file is
// damaged, every connection of the process refuses its statements and transactions on that file
// with one text that names it, so a posting never lands half in a file whose pages are no longer
// trustworthy. The verdict lasts until the process ends.

#include "lockwait.h"

#include <QMutex>
#include <QSemaphore>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

namespace tavelro::db {

class DbError;

// What the operator reads: the file is damaged, where it is, and that nothing more is written.
QString damagedFileText(const QString &path);

// What the operator reads when the check beside the work could not read the file through: it goes
// on unchecked this time, and the next start checks it again.
QString uncheckedFileText(const QString &path);

// What the operator reads when another program holds the file locked as the program starts:
// nothing was written, and the start can try again once the other program lets go.
QString heldFileText(const QString &path);

// What the operator reads when the file could not be read through before the start writes (after
// an unclean end) for another cause than damage: a disk that fails, a file the program may not
// read. The start ends, and the next one checks the file first again.
QString unreadableFileText(const QString &path);

// Whether the embedded back end refused with `error` because another connection holds the file
// locked (SQLite's busy and locked codes, extended ones too).
bool isHeldElsewhere(const DbError &error);

// Whether `text` tells the damage of a file found damaged that the operator was told of before in
// this process; the first telling is remembered. Every step that meets the damage refuses with
// its text, and the operator reads it once.
bool damageToldBefore(const QString &text);

// Whether the file was found damaged in this process.
bool isDamaged(const QString &path);
// Records that the file is damaged (and logs it once).
void markDamaged(const QString &path);

// While a check of the file runs beside the work, a write into it waits for the check's verdict:
// a damaged file then gets no byte, however soon the program writes after its start. Reads go on
// meanwhile. Returns at once when no check of the file runs.
void awaitVerdict(const QString &file);

// How a write waits for the check's verdict: `wait` blocks until it is in. On a shop's file of a
// GB the check reads for many seconds, and the window that wrote would stand frozen meanwhile: the
// windows' layer waits under a box that says so, its windows painting. Without one (the default,
// and on any thread the waiter leaves to itself) `wait` runs as it is. Returns the waiter before.
using VerdictWaiter = std::function<void(const QString &file, const std::function<void()> &wait)>;
VerdictWaiter setVerdictWaiter(VerdictWaiter waiter);

// When `error` is SQLite's verdict that the file is damaged or no database at all, marks `file`
// and returns true. `file` is empty on the service back end, whose errors are never this verdict.
bool markIfDamaged(const QSqlError &error, const QString &file);
// As markIfDamaged(), and throws the DbError of a damaged file then; otherwise returns.
void throwIfDamaged(const QSqlError &error, const QString &file, const QString &statement = {});

// SQLite's quick check of an embedded file open on `db`: every page read and its structure
// checked (without comparing indexes to their tables, which the full check does at many times the
// cost). Anything it finds marks the file damaged and is thrown as its DbError; a check that
// cannot run throws heldFileText() when another program holds the file, unreadableFileText()
// otherwise, with the database's code (the database's own text goes to the log).
void quickCheck(const QSqlDatabase &db, const QString &file);

// The quick check of the embedded file run beside the program's work, on a thread and a
// connection of its own, so that a start after a clean end is as quick as it was without it.
// Damage it finds is marked at once, as any statement's find is (every connection of the process
// then refuses the file, in the middle of a start too), and damaged() is emitted from the checking
// thread; a receiver on the object's own thread gets it there, or never once the object is gone.
// Until the check ends, reads go on as before and writes wait for its verdict (awaitVerdict()): a
// statement that meets the damage is refused on its own, and nothing is written into a file the
// check is about to find damaged.
// A check that cannot read the file (another program holds it locked longer than `busyWait`, or
// it cannot be opened) emits couldNotRun(). Destroying the object stops a check still running,
// one waiting for a lock too, and waits for its thread, which lets go within milliseconds.
class QuickCheckBeside : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Running, Sound, Damaged, NotRun };

    // The program's own connections never lock a reader out of the file, and hold its write
    // lock for a posting's moment; a lock held longer than this is another program's. The start
    // names such a program after as long, so the operator is not left before a blank screen.
    static constexpr std::chrono::milliseconds DefaultBusyWait {3000};

    explicit QuickCheckBeside(QString file,
                              std::chrono::milliseconds busyWait = DefaultBusyWait);
    ~QuickCheckBeside() override;

    // Starts the check, once, after the receivers of the signals are connected.
    void start();

    // Waits until the check has ended: Sound, Damaged, or NotRun when it could not run or was
    // stopped (logged).
    Outcome wait();

    // For tests: the check, once it has read the file, keeps its verdict back (writes go on
    // waiting for it) until releaseVerdict(). Called before start().
    void holdVerdict() { m_verdictHeld = true; }
    void releaseVerdict() { m_verdictReleased.release(); }

signals:
    void damaged();
    void couldNotRun();

private:
    void run();

    QString m_file;
    std::atomic<bool> m_stop {false};
    // The check's wait for another program's lock, in short steps, so that the end of the
    // program is never held by it.
    LockWait m_lockWait;
    std::atomic<Outcome> m_outcome {Outcome::Running};
    bool m_verdictHeld = false;
    QSemaphore m_verdictReleased;
    QMutex m_checking; // guards the handle below, set while the check may run on it
    sqlite3 *m_sqlite = nullptr;
    std::thread m_thread;
};

} // namespace tavelro::db
