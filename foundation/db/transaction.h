#pragma once
// One guard for every posting: begins a transaction, or joins the one already open on the
// connection; commit() ends it; leaving the scope without commit() rolls all of it back, including
// the work of any enclosing guard. Postings call requireTransaction() before their first write.

#include "dberror.h"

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

// A part of a posting that may fail without taking the posting with it. Inside the posting's
// transaction (throws DbError outside one); release() keeps the part, leaving the scope without
// it undoes the part alone, in the database and in memory (its onRollback() work and its
// announcements), and the posting goes on. The service back end refuses every statement of a
// transaction after a failed one, unless the failure is rolled back to a savepoint like this.
class Savepoint
{
public:
    explicit Savepoint(Connection &connection);
    ~Savepoint();
    Q_DISABLE_COPY_MOVE(Savepoint)

    void release();

private:
    Connection &m_connection;
    bool m_done = false;
};

// Throws DbError when the connection has no open transaction.
void requireTransaction(const Connection &connection);

// Whether the posting that failed with `error` on its try `attempt` runs again (see runPosting()).
bool postingRunsAgain(const Connection &connection, const DbError &error, int attempt);

// Runs a posting: `work` opens its transaction, reads what it decides on, writes and commits (or
// refuses), and its result is returned. When the server rolls the transaction back to end a
// deadlock or a conflict of serializable transactions, nothing of it landed and the posting runs
// again whole, from its first read, a few times (see runAgainAfter()); then the failure is thrown
// in the system's words. Inside a transaction already open it runs once: the server rolled back
// the enclosing one too, which runs again from its own start. `work` ends at most one transaction
// of its own: one committed before the failure would land twice.
template<typename Work>
auto runPosting(Connection &connection, Work &&work) -> decltype(work())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DbError &e) {
            if (!postingRunsAgain(connection, e, attempt))
                throw;
        }
    }
}

} // namespace tavelro::db
