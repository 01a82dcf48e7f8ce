#pragma once
// One guard for every posting: begins a transaction, or joins the one already open on the
// connection; commit() ends it; leaving the scope without commit() rolls all of it back, including
// the work of any enclosing guard. Postings call requireTransaction() before their first write.

#include <QtGlobal>

namespace tavelro::db {

class Connection;

class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Q_DISABLE_COPY_MOVE(Transaction)

    // Throws DbError when the database refuses the commit; the transaction is rolled back then.
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

// Throws DbError when the connection has no open transaction.
void requireTransaction(const Connection &connection);

} // namespace tavelro::db
