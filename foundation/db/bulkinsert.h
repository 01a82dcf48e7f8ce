#pragma once
// Many rows into one table, a batch at a time: one statement per batch instead of one per row,
// which on the service back end costs a round trip each and on the embedded one a statement's
// own bookkeeping each. Rows wait in memory only until their batch is full; flush() writes the
// rest. Runs inside the caller's transaction like any other write: a refused batch throws
// DbError and the transaction rolls back with it. Rows added after the last flush() are dropped
// when the object goes, as a posting that gave up drops its rows.

#include <QString>
#include <QVariantList>
#include <initializer_list>
#include <vector>

namespace tavelro::db {

class Connection;

class BulkInsert
{
public:
    BulkInsert(Connection &conn, QString table, std::vector<const char *> columns);
    Q_DISABLE_COPY_MOVE(BulkInsert)

    // One row's values, in the order of the columns.
    void add(std::initializer_list<QVariant> values);
    // Writes the rows still waiting.
    void flush();

    // The rows a full batch holds.
    qsizetype batchRows() const { return m_batchRows; }

private:
    Connection &m_conn;
    QString m_table;
    std::vector<const char *> m_columns;
    qsizetype m_batchRows;
    QVariantList m_values;
};

} // namespace tavelro::db
