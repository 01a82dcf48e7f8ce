#include "statistics.h"
#include "damage.h"
#include "dbconfig.h"
#include "model.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sqlite3.h>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db {

namespace {

void correctAccountFigures(const QSqlDatabase &db, const Table &table)
{
    if (!table.account)
        return;
    // SQLite's analysis within its limit reads the first rows of an index and then skips to the
    // next value of its first column. Every index here starts with the account, so in the file of
    // one shop it reads a thousand rows of that shop and stops: the account's figure says a
    // thousand rows where the shop has a million, and the planner reads an account by any index
    // that starts with it and sorts the whole account for a page. The figure is put right: the
    // rows of the index over the accounts the table holds, which a walk from one account to the
    // next along the index counts in a few steps.
    // In a file of several shops no one figure is right for a large shop and a small one. The
    // average stays: with two shops or more it is at most half the rows, and by it the planner
    // reads a shop through the indexes that lead with the account, which serve a shop of any size
    // wherever they give a list its order. A large shop's own figure would send a small one's
    // lists through every row of the table instead. Where no such index gives the order, the
    // average would have a large shop's page sort all of its rows: the statement names the index
    // of its page (see Sql::indexedBy()).
    const QString name = QString::fromLatin1(table.name);
    const QString account = QString::fromLatin1(table.account);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("with recursive u(v) as (select min(%2) from %1 union all"
                               " select (select min(%2) from %1 where %2>u.v) from u"
                               " where u.v is not null) select count(v) from u")
                    .arg(name, account))
        || !q.next()) {
        qCWarning(lcDb) << "accounts not counted:" << name << q.lastError().text();
        return;
    }
    const qint64 accounts = q.value(0).toLongLong();
    q.finish();
    if (accounts == 0)
        return;
    for (std::size_t i = 0; i < table.indexes.size(); ++i) {
        if (account.compare(QLatin1StringView(table.indexes[i].columns.front()), Qt::CaseInsensitive))
            continue;
        const QString index = indexName(table, i);
        q.prepare(QStringLiteral("select stat from sqlite_stat1 where tbl=? and idx=?"));
        q.addBindValue(name);
        q.addBindValue(index);
        if (!q.exec() || !q.next())
            continue;
        // The rows of the index, a figure for each of its columns, then any words of SQLite's.
        QStringList stat = q.value(0).toString().split(u' ');
        q.finish();
        bool ok = false;
        const qint64 rows = stat.value(0).toLongLong(&ok);
        if (!ok || stat.size() < 2)
            continue;
        // A column that kept one value over all the rows the analysis read (its figure no
        // smaller than the one before it) tells nothing but that its values run longer: it is
        // taken to keep it over the account, never to pick a thousand rows of a million.
        qint64 sampledBefore = stat[1].toLongLong();
        stat[1] = QString::number(std::max<qint64>(1, (rows + accounts - 1) / accounts));
        for (qsizetype column = 2; column < stat.size(); ++column) {
            const qint64 sampled = stat[column].toLongLong(&ok);
            if (!ok)
                break;
            if (sampled >= sampledBefore)
                stat[column] = stat[column - 1];
            sampledBefore = sampled;
        }
        q.prepare(QStringLiteral("update sqlite_stat1 set stat=? where tbl=? and idx=?"));
        q.addBindValue(stat.join(u' '));
        q.addBindValue(name);
        q.addBindValue(index);
        if (!q.exec())
            qCWarning(lcDb) << "statistics not corrected:" << index << q.lastError().text();
    }
}

struct Analysis
{
    QString file;
    QString statement;
    const Table *table = nullptr;
};

class Beside;
Beside &beside();

// The thread beside and the analyses handed to it. It runs while there are analyses to run,
// each file's on a connection of its own, and ends when none is left.
class Beside
{
public:
    void add(Analysis analysis)
    {
        const std::lock_guard lock(m_mutex);
        if (std::any_of(m_waiting.cbegin(), m_waiting.cend(), [&](const Analysis &a) {
                return a.file == analysis.file && a.statement == analysis.statement;
            }))
            return;
        m_waiting.push_back(std::move(analysis));
        if (m_running) {
            m_changed.notify_all();
            return;
        }
        // A thread that ran out of analyses does not take the lock again once it said so.
        if (m_thread.joinable())
            m_thread.join();
        stopAtTheEnd();
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }

    quint64 committed() const { return m_committed.load(std::memory_order_acquire); }

    void hold(bool held)
    {
        const std::lock_guard lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }

    bool running()
    {
        const std::lock_guard lock(m_mutex);
        return m_running;
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_running; });
    }

    void stop()
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
        // SQLite forgets an interrupt that comes between two statements: it is asked again
        // until the thread is through.
        while (m_running) {
            if (m_sqlite)
                sqlite3_interrupt(m_sqlite);
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        m_waiting.clear();
        m_stop = false;
        lock.unlock();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // The thread reads what the program's end takes away: the database model, Qt's registry of
    // connections and its SQL driver, the application object. It is stopped before the first of
    // them goes. The application's destructor calls its post routines before it takes anything
    // apart, and a program returns from main through it; a routine runs once, so each thread
    // started asks for it again unless it waits still. A process ended by exit() with its
    // application alive, or without one, destroys its static objects in the reverse order of
    // their making: a handler registered as the first thread starts (after the model and Qt's
    // registry, which its caller made) runs before they go; registered earlier, on the first
    // use of the analyses, it would run after the model, which a connection makes later, went.
    void stopAtTheEnd()
    {
        if (!m_stopAtExit) {
            m_stopAtExit = true;
            std::atexit([] { beside().stop(); });
        }
        if (!m_stopWithApplication) {
            m_stopWithApplication = true;
            qAddPostRoutine([] { beside().applicationEnds(); });
        }
    }

    void applicationEnds()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopWithApplication = false;
        }
        stop();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop && !m_waiting.empty()) {
            if (m_held) {
                m_changed.wait(lock);
                continue;
            }
            const QString file = m_waiting.front().file;
            lock.unlock();
            analyseFile(file);
            lock.lock();
        }
        m_waiting.clear();
        m_running = false;
        m_changed.notify_all();
    }

    // The analyses of the file waiting at the front, one after the other on one connection.
    void analyseFile(const QString &file)
    {
        static std::atomic<int> counter {0};
        const QString name = QStringLiteral("tavelro-statistics-%1").arg(++counter);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            pointAtEmbeddedFile(db, file);
            const QVariant handle
                = !isDamaged(file) && db.open() ? db.driver()->handle() : QVariant();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData());
                sqlite3_busy_handler(sqlite, &Beside::busy, this);
                QSqlQuery settings(db);
                settings.exec(QStringLiteral("PRAGMA analysis_limit=%1").arg(AnalysisLimit));
                settings.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
                limitEmbeddedLog(db);
                analyseWaiting(db, sqlite, file);
            } else {
                qCInfo(lcDb).noquote() << "statistics of" << file
                                       << "not renewed:" << db.lastError().text();
                const std::lock_guard lock(m_mutex);
                std::erase_if(m_waiting, [&](const Analysis &a) { return a.file == file; });
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void analyseWaiting(const QSqlDatabase &db, sqlite3 *sqlite, const QString &file)
    {
        std::unique_lock lock(m_mutex);
        m_sqlite = sqlite;
        while (!m_stop && !m_held && !m_waiting.empty() && m_waiting.front().file == file) {
            const Analysis next = m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            const bool renewed
                = !isDamaged(file) && analyseEmbedded(db, next.statement, next.table);
            lock.lock();
            if (renewed)
                m_committed.fetch_add(1, std::memory_order_release);
        }
        m_sqlite = nullptr;
    }

    // While another workstation holds the write lock the analysis waits, as long as any
    // statement of the program would, but gives up at once when the thread is stopped.
    static int busy(void *self, int waited)
    {
        if (static_cast<Beside *>(self)->m_stop)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return waited < 30000;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Analysis> m_waiting;
    bool m_running = false; // the thread runs, until it finds nothing more to do
    bool m_held = false;
    std::atomic<bool> m_stop {false};
    bool m_stopAtExit = false;
    bool m_stopWithApplication = false; // a post routine of the application waits to stop it
    sqlite3 *m_sqlite = nullptr; // the thread's connection while it analyses
    std::thread m_thread;
    std::atomic<quint64> m_committed {0};
};

Beside &beside()
{
    // Never destroyed: the end stops its thread (see stopAtTheEnd()), and a connection that
    // closes after that still finds it.
    static Beside *const b = new Beside;
    return *b;
}

} // namespace

bool analyseEmbedded(const QSqlDatabase &db, const QString &statement, const Table *table)
{
    QSqlQuery q(db);
    // The analysis and its correction land together: no workstation plans by the figures
    // between them.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        qCInfo(lcDb) << "analyze not run now:" << statement << q.lastError().text();
        return false;
    }
    const bool analysed = q.exec(statement);
    if (!analysed)
        qCWarning(lcDb) << "analyze failed:" << statement << q.lastError().text();
    else if (table)
        correctAccountFigures(db, *table);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        qCWarning(lcDb) << "analyze not kept:" << statement << q.lastError().text();
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return analysed;
}

void analyseBeside(const QString &file, const QString &statement, const Table *table)
{
    beside().add({ file, statement, table });
}

quint64 analysesBeside()
{
    return beside().committed();
}

void holdAnalysesBeside()
{
    beside().hold(true);
}

void releaseAnalysesBeside()
{
    beside().hold(false);
}

bool analysesBesideRunning()
{
    return beside().running();
}

void waitForAnalysesBeside()
{
    beside().wait();
}

void stopAnalysesBeside()
{
    beside().stop();
}

} // namespace tavelro::db
