#pragma once
// The connection classes, one per database. Each object owns its own connection, opened on first
// use and closed when the object goes. Statements are Sql values: literal text with bound values.
// Failures throw DbError; a failed connect also reports its text, once (see
// setConnectFailureReporter()).

#include "cursor.h"
#include "dbconfig.h"
#include "model.h"
#include "recordset.h"
#include "sql.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <QSqlDatabase>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStringList>
#include <utility>
#include <vector>

namespace tavelro::db {

// The result of the latest connect of the main, accounts, SMS and workbook connections, which the
// start-up and the version check read (1 connected, 0 failed).
int &sharedConnectedFlag();

// Where the text of a failed connect goes. The windows show it in a box (see ui::guard.h); a
// program without windows leaves it to the log, which every failed connect writes. Returns the
// reporter that was in place.
using ConnectFailureReporter = std::function<void(const QString &text)>;
ConnectFailureReporter setConnectFailureReporter(ConnectFailureReporter reporter);
// Hands a failed connect's text to the reporter in place, for connections of other kinds.
void reportConnectFailure(const QString &text);

class Connection
{
public:
    virtual ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (again) the connection. A failure reports the class's failure text, sets the shared
    // flag to 0 where the class reports there, and returns false; later queries on this object
    // then fail with the connect's error until Connect() is called again. A connection to the
    // server that was lost while open (the server restarted, the network dropped) is different:
    // the statement that met the loss fails with its text, and the next query outside a
    // transaction connects again by itself, as often as it takes.
    bool Connect();

    // Runs a query and returns all of its rows. Connects first when the object never connected.
    Recordset GetRecordset(const Sql &sql);
    // Reads a list's statement (up to and including its conditions) a page at a time in the
    // order of its key, a unique column (see cursor.h); the first page is read at once. Connects
    // first when the object never connected.
    Cursor openCursor(const Sql &select, const QString &key);
    // The same in an order of several columns, the last one unique (see cursor.h).
    Cursor openCursor(const Sql &select, const Order &order);
    // Runs a statement and returns the number of rows it changed.
    int ExecuteSql(const Sql &sql);
    // Adds a row and returns its new key (0 for a table without one). Table and column names are
    // checked against the database model.
    using Values = std::vector<std::pair<const char *, QVariant>>;
    qint64 Insert(const QString &table, const Values &values);
    // Adds rows in one statement and reads no keys back: `values` holds the rows one after the
    // other, each with a value for every one of `columns`. For the many rows of a bulk change
    // (see BulkInsert), where a statement per row costs a round trip to the server each.
    void InsertRows(const QString &table, const std::vector<const char *> &columns,
                    const QVariantList &values);

    // The back end of the connection; before it first connects, the one it will connect to.
    Backend backend() const;
    // The statement that begins a transaction on the back end: outside transactions the
    // service back end plans every statement for its values at each run, within them as it
    // chooses (see preparePostgres()).
    static QString beginStatement(Backend backend);
    Database database() const { return m_database; }
    bool isOpen() const { return m_state == State::Open; }
    bool inTransaction() const { return m_transactionDepth > 0; }
    // Runs `undo` when the open transaction rolls back and forgets it when it commits, so what
    // a posting changed in memory goes back with what it wrote. Outside a transaction: nothing.
    void onRollback(std::function<void()> undo);
    // Tells what kind of records a statement changed ("stores", "members"…). Inside a transaction
    // the topics wait for its commit and are dropped by a rollback; outside, they go at once. They
    // go to the receiver the owner of the connection set; without one they are dropped.
    void announce(const QString &topic);
    using ChangeReceiver = std::function<void(const QStringList &topics)>;
    void setChangeReceiver(ChangeReceiver receiver) { m_changeReceiver = std::move(receiver); }
    // Work the owner of the connection has done on it once an hour, at the first commit after the
    // hour and after that commit's changes went out: the posting that committed has landed, and
    // the work's failure is logged, never thrown.
    using Upkeep = std::function<void(Connection &conn)>;
    void setUpkeep(Upkeep upkeep) { m_upkeep = std::move(upkeep); }
    // The hourly work runs at the next commit, as if the hour had passed (for tests).
    void upkeepAtNextCommit() { m_upkeepNow = true; }
    const DbConfig &config() const { return m_config; }
    // The connection itself, for measuring the layer against plain Qt SQL.
    QSqlDatabase handle() const;
    // A statement's text as this connection's back end runs it (see embeddedStatement()), for
    // the few statements that go to handle() directly.
    QString nativeText(const QString &text) const;
    // Closes the connection; the next query connects again.
    void close();
    // Brings the query planner's statistics of the tables up to date after a bulk change (an
    // import, a clean-up of many rows), so that the next queries plan for the rows the tables hold
    // now; on the service back end the tables are vacuumed too, so that index-only scans read no
    // rows. Inside a transaction it waits for the commit and is dropped by a rollback; on the
    // embedded back end it then runs beside, and the commit returns without it (see
    // statistics.h). Statistics help, they are not data: a back end that refuses the analysis is
    // logged, not thrown.
    void analyze(const QStringList &tables);

    // What this connection has asked of its server since it was made: the statements it ran
    // (BEGIN, COMMIT and savepoints among them, a cursor's not), and the transactions committed,
    // where a statement run outside a transaction is one of its own. Benchmarks and tests read
    // them to hold the layer to the work a posting needs.
    struct Traffic
    {
        qint64 statements = 0;
        qint64 commits = 0;
    };
    const Traffic &traffic() const { return m_traffic; }

protected:
    Connection(Database database, QString failureText, bool reportsSharedFlag);

private:
    friend class Transaction;
    friend class Cursor;
    friend class Savepoint;
    enum class State { Unconnected, Open, Failed };

    void ensureOpen();
    // Before a write outside a transaction, and as a transaction begins (it takes the write lock):
    // a file being checked beside is written only once the check has not found it damaged.
    void awaitSoundFile();
    // Whether the service back end's connection to its server is gone, as libpq knows it.
    bool serverLost() const;
    bool openSqlite(QSqlDatabase &db, QString &error);
    bool openPostgres(QSqlDatabase &db, QString &error);
    bool preparePostgres(QSqlDatabase &db, QString &error);
    struct Statement
    {
        QSqlQuery query;
        std::shared_ptr<const Recordset::Header> header;
    };
    // An insert's statement text, built and checked against the database model the first time a
    // table is given these columns, then found again by the table and column names alone.
    struct InsertStatement
    {
        std::vector<QByteArray> columns;
        qsizetype rows = 1; // 1: one row that returns its key; more: that many rows, no key; 0: a
                           // batch of any size as one array per column, no key
        QString text;
        bool returnsKey = false;
    };
    const InsertStatement &insertStatement(const QString &table,
                                           const std::vector<const char *> &columns,
                                           qsizetype rows);

    // A statement reads its result row by row unless told otherwise; see Insert().
    Statement &prepared(const QString &text, bool forwardOnly);
    Statement &run(const Sql &sql);
    Statement &run(const Sql::Rendered &r, bool forwardOnly = true);
    void planFor(const Sql::Rendered &r);
    void execPlain(const QString &text);
    // The analyses of the tables, or on the embedded back end with `beside` handed to the thread
    // beside (see statistics.h).
    void runAnalyze(const QStringList &tables, bool beside);
    // An analysis of the embedded back end, the statement given, on this connection or with
    // `beside` on the thread beside; with the table of the model it analyses, its account's
    // figures corrected (see statistics.h).
    void analyzeEmbedded(const QString &statement, const Table *table, bool beside);
    // Reads the embedded back end's statistics again, or with `wait` false tries to and leaves
    // it for later when another workstation holds the write lock.
    void reloadStatistics(bool wait);
    // The embedded back end's own upkeep of its statistics (PRAGMA optimize), which never waits
    // for another workstation's write lock; with `beside` its analyses go to the thread beside.
    void optimizeEmbedded(bool beside);
    // Ends the open cursors, so none holds a statement on a connection that goes.
    void endCursors();
    [[noreturn]] void fail(const QSqlError &error, const Sql::Rendered &r);

    void begin();
    void commit();
    void rollback();
    void undoInMemory();
    // Undoes the changes in memory registered after the first `keep`.
    void undoInMemorySince(std::size_t keep);
    void setSavepoint();
    void releaseSavepoint();
    void rollbackToSavepoint();

    Database m_database;
    QString m_failureText;
    bool m_reportsSharedFlag;
    DbConfig m_config;
    QString m_name;
    // The embedded back end's file (see damage.h); empty on the service back end.
    QString m_file;
    State m_state = State::Unconnected;
    QString m_connectError;
    // The open connection was lost: queries outside a transaction connect again.
    bool m_reconnect = false;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
    std::unordered_map<QString, std::vector<InsertStatement>> m_inserts;
    std::vector<std::weak_ptr<Cursor::State>> m_cursors;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
    // The code of the deadlock or serialization failure for which the server rolled back the
    // open transaction, empty while none did.
    QString m_transientCode;
    std::vector<std::function<void()>> m_undo;
    QStringList m_announced;
    QStringList m_toAnalyze;
    // Since the embedded back end last looked after its statistics on this connection (hourly,
    // at a commit), and the owner's upkeep last ran.
    QElapsedTimer m_sinceUpkeep;
    Upkeep m_upkeep;
    bool m_upkeepNow = false;
    // The analyses beside (see statistics.h) committed when this connection last read the
    // embedded back end's statistics.
    quint64 m_statisticsRead = 0;
    // What the transaction held in memory when each open savepoint was set, innermost last.
    struct SavepointMark
    {
        std::size_t undo;
        qsizetype announced;
        bool rollbackOnly;
    };
    std::vector<SavepointMark> m_savepoints;
    // The service back end's session keeps the plan it settles on for a statement outside a
    // transaction (reads by key) rather than planning each run for its values (the rest).
    bool m_plansKept = false;
    ChangeReceiver m_changeReceiver;
    Traffic m_traffic;
};

// The main database: all of the accounts' data.
class CAdoConn : public Connection
{
public:
    CAdoConn();
};

// The accounts database.
class CAdoConnYonghu : public Connection
{
public:
    CAdoConnYonghu();
};

// The text-message database: send queue, stock, ledger, sensitive words.
class CAdoConnDuanxin : public Connection
{
public:
    CAdoConnDuanxin();
};

// The initial data copied into each account.
class CAdoConnChushi : public Connection
{
public:
    CAdoConnChushi();
};

} // namespace tavelro::db
