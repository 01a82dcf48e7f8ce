#pragma once
// A damaged embedded file is written into no further. Once SQLite reports that the file is
// damaged, every connection of the process refuses its statements and transactions on that file
// with one text that names it, so a posting never lands half in a file whose pages are no longer
// trustworthy. The verdict lasts until the process ends.

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

namespace tavelro::db {

// What the operator reads: the file is damaged, where it is, and that nothing more is written.
QString damagedFileText(const QString &path);

// Whether the file was found damaged in this process.
bool isDamaged(const QString &path);
// Records that the file is damaged (and logs it once).
void markDamaged(const QString &path);

// When `error` is SQLite's verdict that the file is damaged or no database at all, marks `file`
// and returns true. `file` is empty on the service back end, whose errors are never this verdict.
bool markIfDamaged(const QSqlError &error, const QString &file);
// As markIfDamaged(), and throws the DbError of a damaged file then; otherwise returns.
void throwIfDamaged(const QSqlError &error, const QString &file, const QString &statement = {});

// SQLite's quick check of an embedded file open on `db`: every page read and its structure
// checked (without comparing indexes to their tables, which the full check does at many times the
// cost). Anything it finds marks the file damaged and is thrown as its DbError; a check that
// cannot run is thrown as the database's error.
void quickCheck(const QSqlDatabase &db, const QString &file);

// The quick check of the embedded file run beside the program's work, on a thread and a
// connection of its own, so that a start after a clean end is as quick as it was without it.
// Damage it finds is marked as any statement's find is (every connection of the process then
// refuses the file), and damaged() is emitted from the checking thread; a receiver on the object's
// own thread gets it there, or never once the object is gone. Until the check ends, work goes on
// as before: a statement that meets the damage is refused on its own, a posting that does not
// meet it lands, and a transaction still open when the check finds the damage commits nothing.
// Destroying the object stops a check still running and waits for its thread.
class QuickCheckBeside : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Running, Sound, Damaged, NotRun };

    explicit QuickCheckBeside(QString file);
    ~QuickCheckBeside() override;

    // Starts the check, once, after the receivers of damaged() are connected. A held check keeps
    // damage it finds back (neither marked nor signalled) until release().
    void start(bool held = false);
    // Ends the holding. True when the check found damage meanwhile: it is marked now, and the
    // caller tells it (no damaged() then).
    bool release();

    // Waits until the check has ended: Sound, Damaged, or NotRun when it could not run or was
    // stopped (logged).
    Outcome wait();

signals:
    void damaged();

private:
    void run();

    QString m_file;
    std::atomic<bool> m_stop {false};
    std::atomic<Outcome> m_outcome {Outcome::Running};
    QMutex m_holding; // guards the two below
    bool m_held = false;
    bool m_heldBack = false;
    QMutex m_checking; // guards the handle below, set while the check may run on it
    sqlite3 *m_sqlite = nullptr;
    std::thread m_thread;
};

} // namespace tavelro::db
