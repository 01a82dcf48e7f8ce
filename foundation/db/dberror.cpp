#include "dberror.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>
#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db {

namespace {

// Tries of a transaction in all, and the longest pause before the next one grows by this much
// with each: enough for a deadlock between two tills to resolve, short beside an operator's wait.
constexpr int TransientTries = 5;
constexpr int PauseStepMs = 40;

QString serviceFailureText(const QString &code)
{
    if (isTransient(code))
        return kConcurrentChangeText;
    // Class 08 is the connection's; 57P01 to 57P03: the server shut down or is starting.
    if (code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03")
        return kConnectionLostText;
    // A lock not granted at once or in time, a statement cancelled by a time-out.
    if (code == u"55P03" || code == u"57014")
        return kLockWaitText;
    if (code == u"53100")
        return kDiskFullText;
    return {};
}

QString embeddedFailureText(const QString &code)
{
    // The primary result code is the low byte of an extended one.
    switch (code.toInt() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kLockWaitText;
    case SQLITE_FULL:
        return kDiskFullText;
    }
    return {};
}

} // namespace

QString failureText(const QString &nativeCode, Backend backend)
{
    const QString known = backend == Backend::Postgres ? serviceFailureText(nativeCode)
                                                       : embeddedFailureText(nativeCode);
    if (!known.isEmpty())
        return known;
    if (nativeCode.isEmpty())
        return QStringLiteral("数据库操作失败,本次操作未完成,详细原因已记入日志。");
    return QStringLiteral("数据库拒绝了本次操作(错误代码 %1),本次操作未完成,详细原因已记入日志。")
        .arg(nativeCode);
}

QString cannotConnectText(const QString &address)
{
    return QStringLiteral("无法连接数据库服务器 %1,请检测网络设置!").arg(address);
}

bool isTransient(const QString &nativeCode)
{
    return nativeCode == u"40P01" || nativeCode == u"40001";
}

bool runAgainAfter(const DbError &error, int attempt)
{
    if (!isTransient(error))
        return false;
    if (attempt >= TransientTries) {
        qCWarning(lcDb).noquote() << "transaction rolled back by the server" << attempt
                                  << "times, given up:" << error.nativeCode();
        return false;
    }
    const int pause = int(QRandomGenerator::global()->bounded(PauseStepMs * attempt)) + 1;
    qCInfo(lcDb).noquote() << "transaction rolled back by the server (" << error.nativeCode()
                           << "), running it again in" << pause << "ms";
    QThread::msleep(pause);
    return true;
}

} // namespace tavelro::db
