#pragma once

#include "sql.h"

#include <QString>
#include <QVariantList>

namespace tavelro::db {

// A database failure, thrown by the connection classes. A window catches it in its one handler and
// shows description(); logic code lets it unwind, so an open transaction rolls back on the way.
// A failure the database reported is described in the system's words (see failureText()); the
// database's own text goes to the log with the statement and the code.
class DbError
{
public:
    DbError(QString description, QString nativeCode = {}, QString statement = {})
        : m_description(std::move(description))
        , m_nativeCode(std::move(nativeCode))
        , m_statement(std::move(statement))
    {
    }

    const QString &description() const { return m_description; }
    const QString &nativeCode() const { return m_nativeCode; }
    const QString &statement() const { return m_statement; }

private:
    QString m_description;
    QString m_nativeCode;
    QString m_statement;
};

// The operator reads these instead of the database's text; each says what the operator can do.
inline const QString kConnectionLostText = QStringLiteral("与数据库服务器的连接已断开");
inline const QString kConcurrentChangeText
    = QStringLiteral("其他工作站正在修改同一数据,本次操作未完成,请重试。");
inline const QString kLockWaitText
    = QStringLiteral("数据库正被其他工作站长时间占用,本次操作未完成,请稍后重试。");
inline const QString kDiskFullText
    = QStringLiteral("数据库的磁盘空间已满,本次操作未完成,请通知管理员。");

// The system's words for a failure the database reported with `nativeCode` (the service back
// end's SQLSTATE, the embedded back end's result code): a lost connection, a conflict with another
// workstation, a full disk are told as such; anything else is a refusal named by its code, whose
// cause the log holds.
QString failureText(const QString &nativeCode, Backend backend);

// What the operator reads when the service database cannot be reached at `address`.
QString cannotConnectText(const QString &address);

// Whether the server rolled the transaction back whole to end a deadlock (SQLSTATE 40P01) or a
// conflict of serializable transactions (40001): nothing of it landed, and run again from its
// start it may well land.
bool isTransient(const QString &nativeCode);
inline bool isTransient(const DbError &error) { return isTransient(error.nativeCode()); }

// Whether a transaction that failed with `error` on its try `attempt` (from 1) runs again: a
// transient failure, a few tries in all. It pauses a short random while first, so that the two
// that met do not meet again at once. The failure is logged either way.
bool runAgainAfter(const DbError &error, int attempt);

} // namespace tavelro::db
