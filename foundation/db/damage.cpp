#include "damage.h"
#include "dberror.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSqlError>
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

} // namespace tavelro::db
