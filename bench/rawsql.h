#pragma once
// The raw side of a posting benchmark: statements prepared once on the connection's own handle,
// run with their values bound by position. Any failure ends the run.

#include "foundation/db/adoconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace tavelro::bench {

class RawStatements
{
public:
    explicit RawStatements(db::Connection &conn)
        : m_conn(conn)
    {
    }

    QSqlQuery prepared(const QString &text) const
    {
        QSqlQuery q(m_conn.handle());
        q.setForwardOnly(true);
        if (!q.prepare(m_conn.nativeText(text)))
            qFatal("%s", qPrintable(q.lastError().text()));
        return q;
    }

    static void exec(QSqlQuery &q, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    // exec(), counted.
    void run(QSqlQuery &q, const QVariantList &values)
    {
        ++m_statements;
        exec(q, values);
    }

    void plain(const QString &text) const
    {
        ++m_statements;
        QSqlQuery q(m_conn.handle());
        if (!q.exec(text))
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    // The statements run() and plain() sent since the start, to set beside the layer's (db::Connection::traffic()).
    qint64 statements() const { return m_statements; }

private:
    db::Connection &m_conn;
    mutable qint64 m_statements = 0;
};

} // namespace tavelro::bench
