#include "bulkinsert.h"
#include "adoconn.h"
#include "dberror.h"

namespace tavelro::db {

namespace {

    // Values bound per statement on the embedded back end: a statement of a few hundred rows
    // costs no more to prepare than it saves, and stays far below its limit of 32,766.
    constexpr qsizetype BatchValues = 2000;
    // Values per statement on the service back end, which takes a batch as one array per column
    // (Connection::InsertRows()) and so has no limit of bound values: a few thousand rows a round
    // trip, a few megabytes in memory.
    constexpr qsizetype ServiceBatchValues = 20000;

} // namespace

BulkInsert::BulkInsert(Connection &conn, QString table, std::vector<const char *> columns)
    : m_conn(conn)
    , m_table(std::move(table))
    , m_columns(std::move(columns))
    , m_batchRows(std::max<qsizetype>(
          1, (conn.backend() == Backend::Postgres ? ServiceBatchValues : BatchValues)
              / qsizetype(std::max<std::size_t>(1, m_columns.size()))))
{
    m_values.reserve(m_batchRows * qsizetype(m_columns.size()));
}

void BulkInsert::add(std::initializer_list<QVariant> values)
{
    if (values.size() != m_columns.size())
        throw DbError(QStringLiteral("%1 values for %2 columns of %3")
                          .arg(values.size())
                          .arg(m_columns.size())
                          .arg(m_table));
    m_values.append(QVariantList(values));
    if (m_values.size() >= m_batchRows * qsizetype(m_columns.size()))
        flush();
}

void BulkInsert::flush()
{
    if (m_values.isEmpty())
        return;
    m_conn.InsertRows(m_table, m_columns, m_values);
    m_values.clear();
}

} // namespace tavelro::db
