#include "damage.h"
#include "dbconfig.h"
#include "dberror.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db {

namespace {

// SQLite's primary result codes; an extended code carries one of them in its low byte.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

struct Registry
{
    // Every statement asks; until a file is found damaged the answer costs one load.
    std::atomic<bool> any {false};
    QMutex mutex;
    QStringList files;
    QStringList told; // of those, the files whose damage the operator was told of
    // The files a check beside reads through, once for each check; a write asks with one load
    // while none runs.
    std::atomic<int> checking {0};
    QStringList checked;
    QWaitCondition verdict;
    VerdictWaiter waiter;
};

Registry &registry()
{
    // Never destroyed: the program asks at its very end, when it decides what its lock leaves.
    static Registry *r = new Registry;
    return *r;
}

} // namespace

QString damagedFileText(const QString &path)
{
    return QStringLiteral("数据库文件 %1 已损坏,程序已停止写入数据。请退出程序,修复该文件或用备份恢复后再启动。")
        .arg(path);
}

QString uncheckedFileText(const QString &path)
{
    return QStringLiteral("数据库文件 %1 本次未能检查是否完好(该文件可能正被其他程序占用,或无法读取)。程序照常运行,下次启动时将再次检查。")
        .arg(path);
}

QString heldFileText(const QString &path)
{
    return QStringLiteral("数据库文件 %1 正被其他程序使用,程序无法打开,未写入任何数据。请关闭使用该文件的程序后重试。")
        .arg(path);
}

QString unreadableFileText(const QString &path)
{
    return QStringLiteral("数据库文件 %1 无法读取,程序未能检查该文件是否完好,未写入任何数据,即将退出。请确认该文件所在的磁盘可以访问后再启动。")
        .arg(path);
}

bool isHeldElsewhere(const DbError &error)
{
    bool numeric = false;
    const int code = error.nativeCode().toInt(&numeric) & 0xff;
    return numeric && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

bool isDamaged(const QString &path)
{
    Registry &r = registry();
    if (!r.any.load(std::memory_order_acquire) || path.isEmpty())
        return false;
    const QMutexLocker lock(&r.mutex);
    return r.files.contains(path);
}

bool damageToldBefore(const QString &text)
{
    Registry &r = registry();
    if (!r.any.load(std::memory_order_acquire))
        return false;
    const QMutexLocker lock(&r.mutex);
    for (const QString &file : std::as_const(r.files)) {
        if (text != damagedFileText(file))
            continue;
        if (r.told.contains(file))
            return true;
        r.told << file;
    }
    return false;
}

void markDamaged(const QString &path)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    if (r.files.contains(path))
        return;
    qCCritical(lcDb) << "database file damaged, writing stopped:" << path;
    r.files << path;
    r.any.store(true, std::memory_order_release);
}

VerdictWaiter setVerdictWaiter(VerdictWaiter waiter)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    return std::exchange(r.waiter, std::move(waiter));
}

void awaitVerdict(const QString &file)
{
    Registry &r = registry();
    if (r.checking.load(std::memory_order_acquire) == 0 || file.isEmpty())
        return;
    VerdictWaiter waiter;
    {
        const QMutexLocker lock(&r.mutex);
        if (!r.checked.contains(file))
            return;
        waiter = r.waiter;
    }
    const auto wait = [&r, &file] {
        QMutexLocker lock(&r.mutex);
        while (r.checked.contains(file))
            r.verdict.wait(&r.mutex);
    };
    if (waiter)
        waiter(file, wait);
    else
        wait();
}

namespace {

void checkBegins(const QString &file)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    r.checked << file;
    r.checking.fetch_add(1, std::memory_order_release);
}

// After the damage it found is marked, so that a write let go reads the verdict.
void checkEnds(const QString &file)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    r.checked.removeOne(file);
    r.checking.fetch_sub(1, std::memory_order_release);
    r.verdict.wakeAll();
}

// SQLite's verdict that the file is damaged, or no database at all.
bool isDamageVerdict(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    return numeric && (code == SqliteCorrupt || code == SqliteNotADatabase);
}

// What the quick check finds, nothing for a sound file; SQLite's verdict on a page it cannot read
// is a finding too. A check that cannot run throws the database's error.
QStringList quickCheckFindings(const QSqlDatabase &db)
{
    const QString text = QStringLiteral("PRAGMA quick_check(10)");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QStringList findings;
    const bool ran = q.exec(text);
    if (ran) {
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != u"ok")
                findings << line;
        }
    }
    const QSqlError error = q.lastError();
    if (isDamageVerdict(error))
        findings << error.text();
    else if (!ran || error.isValid()) // a check that never ran found nothing either
        throw DbError(error.text(), error.nativeErrorCode(), text);
    return findings;
}

} // namespace

bool markIfDamaged(const QSqlError &error, const QString &file)
{
    if (file.isEmpty() || !isDamageVerdict(error))
        return false;
    markDamaged(file);
    return true;
}

void throwIfDamaged(const QSqlError &error, const QString &file, const QString &statement)
{
    if (!markIfDamaged(error, file))
        return;
    throw DbError(damagedFileText(file), error.nativeErrorCode(), statement);
}

void quickCheck(const QSqlDatabase &db, const QString &file)
{
    QStringList findings;
    try {
        findings = quickCheckFindings(db);
    } catch (const DbError &e) {
        qCWarning(lcDb).noquote() << "quick check of" << file << "not run:" << e.description();
        throw DbError(isHeldElsewhere(e) ? heldFileText(file) : unreadableFileText(file),
                      e.nativeCode(), e.statement());
    }
    if (findings.isEmpty())
        return;
    qCWarning(lcDb).noquote() << "quick check of" << file << "found:" << findings.join(u"; ");
    markDamaged(file);
    throw DbError(damagedFileText(file));
}

QuickCheckBeside::QuickCheckBeside(QString file, std::chrono::milliseconds busyWait)
    : m_file(std::move(file))
    , m_lockWait { busyWait, &m_stop }
{
}

QuickCheckBeside::~QuickCheckBeside()
{
    m_stop = true;
    if (m_verdictHeld)
        m_verdictReleased.release();
    // SQLite forgets an interrupt that comes just before the check's statement starts: it is asked
    // again until the thread is through. A check waiting for a lock sees the stop itself.
    while (m_thread.joinable() && m_outcome == Outcome::Running) {
        {
            const QMutexLocker lock(&m_checking);
            if (m_sqlite)
                sqlite3_interrupt(m_sqlite);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_thread.joinable())
        m_thread.join();
}

void QuickCheckBeside::start()
{
    if (m_thread.joinable() || m_outcome != Outcome::Running)
        return;
    checkBegins(m_file);
    m_thread = std::thread([this] { run(); });
}

QuickCheckBeside::Outcome QuickCheckBeside::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_outcome;
}

void QuickCheckBeside::run()
{
    static std::atomic<int> counter {0};
    const QString name = QStringLiteral("tavelro-filecheck-%1").arg(++counter);
    Outcome outcome = Outcome::NotRun;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The wait for another program's lock is the check's own (m_lockWait).
        pointAtEmbeddedFile(db, m_file, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        const QVariant handle = db.open() ? db.driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 && !m_stop) {
            {
                const QMutexLocker lock(&m_checking);
                m_sqlite = *static_cast<sqlite3 *const *>(handle.constData());
            }
            sqlite3_busy_handler(m_sqlite, &LockWait::handler, &m_lockWait);
            QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only=1"));
            limitEmbeddedLog(db);
            try {
                const QStringList findings = quickCheckFindings(db);
                // A check stopped half-way has no verdict: what it left unread may look unused.
                if (!m_stop) {
                    outcome = findings.isEmpty() ? Outcome::Sound : Outcome::Damaged;
                    if (!findings.isEmpty())
                        qCWarning(lcDb).noquote() << "quick check of" << m_file
                                                  << "found:" << findings.join(u"; ");
                }
            } catch (const DbError &e) {
                if (!m_stop)
                    qCWarning(lcDb).noquote() << "quick check of" << m_file
                                              << "not run:" << e.description();
            }
            const QMutexLocker lock(&m_checking);
            m_sqlite = nullptr;
        } else if (!m_stop) {
            qCWarning(lcDb).noquote() << "quick check of" << m_file
                                      << "not run:" << db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (m_verdictHeld)
        m_verdictReleased.acquire();
    // Marked before anyone hears of it: from here on no statement of the process writes into the
    // file, whatever the start or the operator is doing.
    if (outcome == Outcome::Damaged)
        markDamaged(m_file);
    checkEnds(m_file);
    const bool stopped = m_stop;
    m_outcome = outcome;
    if (outcome == Outcome::Damaged)
        emit damaged();
    else if (outcome == Outcome::NotRun && !stopped)
        emit couldNotRun();
}

} // namespace tavelro::db
