#include "damage.h"
#include "dberror.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>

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

bool isDamaged(const QString &path)
{
    Registry &r = registry();
    if (!r.any.load(std::memory_order_acquire) || path.isEmpty())
        return false;
    const QMutexLocker lock(&r.mutex);
    return r.files.contains(path);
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

void throwIfDamaged(const QSqlError &error, const QString &file, const QString &statement)
{
    if (file.isEmpty())
        return;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric || (code != SqliteCorrupt && code != SqliteNotADatabase))
        return;
    markDamaged(file);
    throw DbError(damagedFileText(file), error.nativeErrorCode(), statement);
}

void quickCheck(const QSqlDatabase &db, const QString &file)
{
    const QString text = QStringLiteral("PRAGMA quick_check(10)");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto failed = [&] {
        throwIfDamaged(q.lastError(), file, text);
        throw DbError(q.lastError().text(), q.lastError().nativeErrorCode(), text);
    };
    if (!q.exec(text))
        failed();
    QStringList findings;
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != u"ok")
            findings << line;
    }
    if (q.lastError().isValid())
        failed();
    if (findings.isEmpty())
        return;
    qCWarning(lcDb).noquote() << "quick check of" << file << "found:" << findings.join(u"; ");
    markDamaged(file);
    throw DbError(damagedFileText(file));
}

} // namespace tavelro::db
