#pragma once

#include <QString>
#include <QVariantList>

namespace tavelro::db {

// A database failure, thrown by the connection classes. A window catches it in its one handler and
// shows description(); logic code lets it unwind, so an open transaction rolls back on the way.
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

} // namespace tavelro::db
