#include "adoconn.h"
#include "damage.h"
#include "lockwait.h"
#include "dberror.h"
#include "statistics.h"
#include "transaction.h"


#include <QAtomicInteger>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <libpq-fe.h>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcDb, "tavelro.db")

namespace tavelro::db {

namespace {

// Prepared statements kept per connection; a busy window uses a few dozen texts at most.
constexpr int StatementCacheLimit = 128;

// How long a statement of the embedded back end waits for another workstation's write lock.
constexpr int BusyTimeoutMs = 60000;

// A workstation waiting for another's write lock looks again every few milliseconds (LockWait):
// with SQLite's own time-out a till slept through the moment an upgrade let go of the file
// between two index builds, and waited for the next build too.
int waitForWriteLock(void *, int attempt)
{
    thread_local LockWait wait { std::chrono::milliseconds(BusyTimeoutMs) };
    return LockWait::handler(&wait, attempt);
}

// Whether the embedded back end's statements wait for another workstation's write lock, or give
// way at once.
void waitForWriters(const QSqlDatabase &db, bool wait)
{
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        sqlite3_busy_handler(*static_cast<sqlite3 *const *>(h.constData()),
                             wait ? &waitForWriteLock : nullptr, nullptr);
}

// How often a connection that stays open looks after the embedded back end's statistics, as
// SQLite advises for long-lived connections, and runs its owner's upkeep; it is done at a commit
// once this much has passed.
constexpr qint64 UpkeepIntervalMs = 60 * 60 * 1000;

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tavelro-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// A column's values of a batch as the service back end reads them: one bound array.
Sql serviceArrayParameter(ColumnType type)
{
    switch (type) {
    case ColumnType::Key:
    case ColumnType::Ref:
    case ColumnType::Decimal:
        return Sql("?::bigint[]");
    case ColumnType::Int:
        return Sql("?::integer[]");
    case ColumnType::Date:
        return Sql("?::date[]");
    case ColumnType::DateTime:
        return Sql("?::timestamp[]");
    case ColumnType::Text:
        break;
    }
    return Sql("?::text[]");
}

// One column of a batch of rows (`values`, `width` to a row) as an array literal of the service
// back end: every value quoted, a backslash or a double quote escaped, a null value NULL.
QString serviceArray(const QVariantList &values, qsizetype column, qsizetype width, Backend b)
{
    QString out;
    out.reserve(values.size() / width * 12 + 2);
    out += u'{';
    for (qsizetype i = column; i < values.size(); i += width) {
        if (i > column)
            out += u',';
        const QVariant v = bindable(values.at(i), b);
        if (v.isNull()) {
            out += QLatin1StringView("NULL");
            continue;
        }
        const QString text = v.toString();
        out += u'"';
        for (const QChar ch : text) {
            if (ch == u'"' || ch == u'\\')
                out += u'\\';
            out += ch;
        }
        out += u'"';
    }
    out += u'}';
    return out;
}

} // namespace

int &sharedConnectedFlag()
{
    static int flag = 0;
    return flag;
}

namespace {

ConnectFailureReporter &connectFailureReporter()
{
    static ConnectFailureReporter reporter;
    return reporter;
}

} // namespace

ConnectFailureReporter setConnectFailureReporter(ConnectFailureReporter reporter)
{
    ConnectFailureReporter previous = std::move(connectFailureReporter());
    connectFailureReporter() = std::move(reporter);
    return previous;
}

void reportConnectFailure(const QString &text)
{
    if (const ConnectFailureReporter &report = connectFailureReporter())
        report(text);
}

Connection::Connection(Database database, QString failureText, bool reportsSharedFlag)
    : m_database(database)
    , m_failureText(std::move(failureText))
    , m_reportsSharedFlag(reportsSharedFlag)
{
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    m_statements.clear();
    endCursors();
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen() && m_transactionDepth > 0)
            db.rollback();
        // SQLite asks a closing connection to renew what statistics its statements showed
        // to be stale; it costs nothing when none are.
        else if (db.isOpen())
            optimizeEmbedded(false);
        db.close();
    }
    if (m_transactionDepth > 0)
        undoInMemory();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_state = State::Unconnected;
    m_transactionDepth = 0;
    m_rollbackOnly = false;
    m_toAnalyze.clear();
}

QSqlDatabase Connection::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

QString Connection::beginStatement(Backend backend)
{
    // A writer takes the embedded database's write lock at once, so two workstations wait for
    // each other instead of failing half-way with "database is locked". On the service back end
    // the statements of a transaction, a posting's, may run on the plan the server settles on
    // for them, sent with its beginning in one round trip.
    return backend == Backend::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                      : QStringLiteral("BEGIN; SET LOCAL plan_cache_mode = auto");
}

Backend Connection::backend() const
{
    // A statement made for the back end is made before the statement connects.
    return m_state == State::Unconnected ? DbConfig::current().backend : m_config.backend;
}

bool Connection::Connect()
{
    if (m_reportsSharedFlag)
        sharedConnectedFlag() = 1;
    close();
    m_config = DbConfig::current();
    m_file = m_config.backend == Backend::Sqlite ? m_config.embeddedFile() : QString();
    m_name = nextConnectionName();
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            m_config.backend == Backend::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
            m_name);
        ok = m_config.backend == Backend::Postgres ? openPostgres(db, error) : openSqlite(db, error);
    }
    if (ok) {
        m_state = State::Open;
        m_connectError.clear();
        m_reconnect = false;
        return true;
    }
    m_state = State::Failed;
    m_connectError = error;
    qCWarning(lcDb) << "connect failed:" << databaseName(m_database) << m_config.describe() << error;
    // A damaged file is named as such, whatever the class says of its failures otherwise.
    reportConnectFailure(m_failureText.isEmpty() || isDamaged(m_file) ? error : m_failureText);
    if (m_reportsSharedFlag)
        sharedConnectedFlag() = 0;
    return false;
}

bool Connection::openSqlite(QSqlDatabase &db, QString &error)
{
    // The file is made by the set-up, never by a connection: a missing file is an error that
    // names it, not a new empty database. The raw cause goes to the log only.
    const QString path = m_file;
    if (isDamaged(path)) {
        error = damagedFileText(path);
        return false;
    }
    error = QStringLiteral("无法打开数据库文件 %1").arg(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable() || !info.isWritable() || info.size() == 0) {
        qCWarning(lcDb) << "database file missing, empty or not accessible:" << path;
        return false;
    }
    pointAtEmbeddedFile(db, path);
    if (!db.open()) {
        qCWarning(lcDb) << "cannot open" << path << db.lastError().text();
        return false;
    }
    waitForWriters(db, true);
    limitEmbeddedLog(db);
    // Touch the schema so a damaged file is reported now, by name, with what to do about it: a
    // damaged header is no different from a damaged page.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        qCWarning(lcDb) << "cannot read" << path << q.lastError().text();
        if (markIfDamaged(q.lastError(), path))
            error = damagedFileText(path);
        return false;
    }
    if (!q.exec(QStringLiteral("PRAGMA analysis_limit=%1").arg(AnalysisLimit)))
        qCWarning(lcDb) << "analysis limit not set:" << q.lastError().text();
    // The triggers that index a member's characters and pairs work in small temporary tables,
    // and a statement within a transaction keeps what it changes to undo it alone: in files of
    // their own, each row added cost a file's making and writing (a member added about three
    // times as long, and an import of many members in one statement ten times).
    if (!q.exec(QStringLiteral("PRAGMA temp_store=MEMORY")))
        qCWarning(lcDb) << "temporary store not set:" << q.lastError().text();
    m_sinceUpkeep.start();
    m_statisticsRead = analysesBeside();
    error.clear();
    return true;
}

bool Connection::openPostgres(QSqlDatabase &db, QString &error)
{
    m_config.applyTo(db, QStringLiteral("tavelro"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        qCWarning(lcDb).noquote() << "cannot connect:" << db.lastError().text().simplified();
        error = cannotConnectText(m_config.describe());
        return false;
    }
    return preparePostgres(db, error);
}

bool Connection::preparePostgres(QSqlDatabase &db, QString &error)
{
    QSqlQuery q(db);
    // The program's statements are short and many: compiling one with the server's JIT costs
    // far more than the statement itself, whenever the planner's cost guess runs high.
    // Every statement is prepared and kept; after five runs the server would plan one for any
    // values once and for all, from what those five cost. A list's page or totals for a day
    // then read a year's rows the same way, and the plan a statement gets would depend on what
    // was asked before on the connection. Planned for its values at every run, a statement costs
    // the server a plan each time: tens of microseconds, against seconds for a plan that does not
    // fit. A posting's statements find and change rows by their keys, where one plan fits all
    // values, and their transaction lets the server settle on it (see beginStatement()): planned
    // afresh, they and the journal's triggers cost a quarter more. So may the reads by key a
    // posting makes before its transaction (see planFor()).
    q.prepare(QStringLiteral(
        "select set_config('search_path', ?, false), set_config('jit', 'off', false),"
        " set_config('plan_cache_mode', 'force_custom_plan', false)"));
    q.addBindValue(databaseName(m_database));
    m_plansKept = false;
    if (!q.exec()) {
        qCWarning(lcDb).noquote() << "cannot prepare the session:" << q.lastError().text().simplified();
        error = failureText(q.lastError().nativeErrorCode(), Backend::Postgres);
        return false;
    }
    // Insertion times are the shop's local time, as on the embedded back end.
    q.prepare(QStringLiteral("select set_config('TimeZone', ?, false)"));
    q.addBindValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    if (!q.exec())
        qCWarning(lcDb) << "time zone not known to the server:" << QTimeZone::systemTimeZoneId();
    m_sinceUpkeep.start();
    return true;
}

void Connection::ensureOpen()
{
    // A transaction that lost its connection stays failed until its guard ends it: only then
    // may a fresh connection take the next statement.
    if (m_state == State::Unconnected
        || (m_reconnect && m_state != State::Open && m_transactionDepth == 0))
        Connect();
    if (m_state != State::Open)
        throw DbError(m_connectError);
    // Found damaged by this connection or another one: nothing more runs on the file.
    if (isDamaged(m_file))
        throw DbError(damagedFileText(m_file));
    // The file was analysed beside: this connection plans by the new statistics from its next
    // statement on. Outside a transaction it does not wait for a workstation that holds the
    // write lock (the next statement tries again); inside one it holds the lock already.
    if (!m_file.isEmpty() && m_statisticsRead != analysesBeside())
        reloadStatistics(m_transactionDepth > 0);
}

void Connection::awaitSoundFile()
{
    if (m_file.isEmpty())
        return;
    awaitVerdict(m_file);
    if (isDamaged(m_file))
        throw DbError(damagedFileText(m_file));
}

namespace {

// Whether the embedded back end's prepared statement leaves the file as it is.
bool readsOnly(const QSqlQuery &q)
{
    const QVariant h = q.result()->handle();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0
        && sqlite3_stmt_readonly(*static_cast<sqlite3_stmt *const *>(h.constData()));
}

} // namespace

Connection::Statement &Connection::prepared(const QString &text, bool forwardOnly)
{
    auto it = m_statements.find(text);
    if (it != m_statements.end())
        return *it->second;
    if (m_statements.size() >= StatementCacheLimit)
        m_statements.clear();
    auto s = std::make_unique<Statement>(Statement {QSqlQuery(handle()), {}});
    s->query.setForwardOnly(forwardOnly);
    if (!s->query.prepare(nativeText(text)))
        fail(s->query.lastError(), {text, {}});
    return *m_statements.emplace(text, std::move(s)).first->second;
}

bool Connection::serverLost() const
{
    if (m_config.backend != Backend::Postgres || m_state != State::Open)
        return false;
    const QSqlDatabase db = handle();
    if (!db.isOpen())
        return true;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "PGconn*") != 0)
        return false;
    const PGconn *pg = *static_cast<PGconn *const *>(h.constData());
    return !pg || PQstatus(pg) == CONNECTION_BAD;
}

void Connection::fail(const QSqlError &e, const Sql::Rendered &r)
{
    // The bound values stay out of the log: they may be password digests or a member's data.
    // So does the server's detail line, which repeats the values of the refused row. The operator
    // reads the failure in the system's words; its cause is here.
    qCWarning(lcDb).noquote() << "statement failed:" << r.text
                              << "| values bound:" << r.values.size()
                              << "| code:" << e.nativeErrorCode() << "|"
                              << (e.databaseText().isEmpty() ? e.driverText()
                                                             : e.databaseText().section(u'\n', 0, 0));
    throwIfDamaged(e, m_file, r.text);
    QString code = e.nativeErrorCode();
    if (serverLost()) {
        // The server went away: what this connection prepared is gone with it, and nothing of an
        // open transaction landed. The operator reads the loss; the next query connects again.
        m_state = State::Failed;
        m_connectError = kConnectionLostText;
        m_reconnect = true;
        throw DbError(kConnectionLostText, code, r.text);
    }
    if (m_transactionDepth > 0 && (isTransient(code) || !m_transientCode.isEmpty())) {
        // The server rolled the whole transaction back, whichever part of it failed (a
        // savepoint's too): nothing of it may land, and what fails in it after that fails for
        // the same reason, so that its posting runs again whole (see runPosting()).
        if (m_transientCode.isEmpty())
            m_transientCode = code;
        code = m_transientCode;
        m_rollbackOnly = true;
    }
    throw DbError(failureText(code, backend()), code, r.text);
}

Connection::Statement &Connection::run(const Sql &sql)
{
    ensureOpen();
    return run(sql.render(backend()));
}

void Connection::planFor(const Sql::Rendered &r)
{
    // A transaction plans as the server settles (see beginStatement()); outside one, the session
    // is switched only when a read by key follows another statement or the other way round: a
    // window's next number, its number checks and a member's card type, read before each
    // posting, cost a plan each otherwise, and no list's read finds a plan kept from earlier
    // values.
    if (m_transactionDepth > 0 || m_config.backend != Backend::Postgres || r.byKey == m_plansKept)
        return;
    execPlain(r.byKey ? QStringLiteral("set plan_cache_mode = auto")
                      : QStringLiteral("set plan_cache_mode = force_custom_plan"));
    m_plansKept = r.byKey;
}

Connection::Statement &Connection::run(const Sql::Rendered &r, bool forwardOnly)
{
    ensureOpen();
    planFor(r);
    Statement &s = prepared(r.text, forwardOnly);
    QSqlQuery &q = s.query;
    if (!m_file.isEmpty() && m_transactionDepth == 0 && !readsOnly(q))
        awaitSoundFile();
    for (int i = 0; i < r.values.size(); ++i)
        q.bindValue(i, r.values.at(i));
    ++m_traffic.statements;
    if (m_transactionDepth == 0)
        ++m_traffic.commits;
    if (!q.exec()) {
        // A failed prepared statement may be stale (the schema changed); prepare it anew next time.
        const QSqlError error = q.lastError();
        m_statements.erase(r.text);
        fail(error, r);
    }
    return s;
}

Recordset Connection::GetRecordset(const Sql &sql)
{
    ensureOpen();
    const Sql::Rendered r = sql.render(backend());
    Statement &s = run(r);
    if (!s.header)
        s.header = Recordset::headerOf(s.query);
    Recordset rs = Recordset::fromQuery(s.query, s.header);
    // A row that cannot be read ends the rows early; the caller must not take them for all.
    if (s.query.lastError().isValid()) {
        const QSqlError error = s.query.lastError();
        m_statements.erase(r.text);
        fail(error, r);
    }
    s.query.finish();
    return rs;
}

int Connection::ExecuteSql(const Sql &sql)
{
    QSqlQuery &q = run(sql).query;
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

const Connection::InsertStatement &
Connection::insertStatement(const QString &tableName, const std::vector<const char *> &columns,
                            qsizetype rows)
{
    std::vector<InsertStatement> &known = m_inserts[tableName];
    // The service back end's batches of any size share one statement (rows 0).
    if (rows > 1 && backend() == Backend::Postgres)
        rows = 0;
    for (const InsertStatement &s : known) {
        if (s.rows == rows && s.columns.size() == columns.size()
            && std::equal(s.columns.begin(), s.columns.end(), columns.begin(),
                          [](const QByteArray &a, const char *b) { return a == b; }))
            return s;
    }
    const Table *table = findTable(tableName, m_database);
    if (!table)
        throw DbError(QStringLiteral("unknown table %1").arg(tableName));
    InsertStatement s;
    s.rows = rows;
    Sql names;
    Sql row("(");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QString column = QString::fromLatin1(columns[i]);
        if (!table->column(column))
            throw DbError(QStringLiteral("unknown column %1.%2").arg(tableName, column));
        if (i > 0) {
            names += Sql(",");
            row += Sql(",");
        }
        names += Sql::identifier(column);
        row += Sql("?");
        s.columns.emplace_back(columns[i]);
    }
    row += Sql(")");
    Sql sql = Sql("insert into ") + Sql::identifier(tableName) + Sql(" (") + names + Sql(")");
    if (rows == 0) {
        // The service back end takes a batch as one array per column (see InsertRows()): one
        // statement text whatever the batch holds, and a few values to parse instead of
        // thousands.
        Sql arrays;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                arrays += Sql(",");
            const Column *c = table->column(QString::fromLatin1(columns[i]));
            arrays += serviceArrayParameter(c->type);
        }
        sql += Sql(" select * from unnest(") + arrays + Sql(")");
    } else {
        sql += Sql(" values ") + row;
            for (qsizetype i = 1; i < rows; ++i)
            sql += Sql(",") + row;
    }
    // A single row reads its key back; a batch of rows is written for their own sake.
    if (table->key && rows == 1)
        sql += Sql(" returning ") + Sql::identifier(QString::fromLatin1(table->key));
    s.text = sql.render(backend()).text;
    s.returnsKey = table->key != nullptr && rows == 1;
    known.push_back(std::move(s));
    return known.back();
}

qint64 Connection::Insert(const QString &tableName, const Values &values)
{
    std::vector<const char *> columns;
    columns.reserve(values.size());
    for (const auto &v : values)
        columns.push_back(v.first);
    const InsertStatement &s = insertStatement(tableName, columns, 1);
    Sql::Rendered r {s.text, {}};
    r.values.reserve(qsizetype(values.size()));
    for (const auto &v : values)
        r.values.append(bindable(v.second, backend()));
    // The service back end reads a forward-only result row by row, which costs the one key an
    // insert reads back a result of its own; the embedded back end reads it cheaper that way.
    QSqlQuery &q = run(r, backend() == Backend::Sqlite).query;
    qint64 key = 0;
    if (s.returnsKey && q.next())
        key = q.value(0).toLongLong();
    q.finish();
    return key;
}

void Connection::InsertRows(const QString &tableName, const std::vector<const char *> &columns,
                            const QVariantList &values)
{
    if (columns.empty() || values.isEmpty())
        return;
    const qsizetype width = qsizetype(columns.size());
    if (values.size() % width != 0)
        throw DbError(QStringLiteral("%1 values do not make rows of %2 columns")
                          .arg(values.size())
                          .arg(width));
    const qsizetype rows = values.size() / width;
    const InsertStatement &s = insertStatement(tableName, columns, rows);
    Sql::Rendered r {s.text, {}};
    if (s.rows == 0) {
        r.values.reserve(width);
        for (qsizetype c = 0; c < width; ++c)
            r.values.append(serviceArray(values, c, width, backend()));
    } else {
        r.values.reserve(values.size());
        for (const QVariant &v : values)
            r.values.append(bindable(v, backend()));
    }
    run(r).query.finish();
}

QString Connection::nativeText(const QString &text) const
{
    return m_config.backend == Backend::Sqlite ? embeddedStatement(text) : text;
}

void Connection::execPlain(const QString &text)
{
    // A connection found lost took its transaction with it: a transaction's own statements
    // (its commit, its rollback) tell the loss as the statement that met it did, not the silence
    // of the dead connection.
    if (m_state == State::Failed)
        throw DbError(m_connectError);
    ++m_traffic.statements;
    QSqlQuery q(handle());
    if (!q.exec(nativeText(text)))
        fail(q.lastError(), {text, {}});
}

void Connection::analyze(const QStringList &tables)
{
    for (const QString &table : tables) {
        if (!findTable(table, m_database))
            throw DbError(QStringLiteral("unknown table %1").arg(table));
    }
    if (m_transactionDepth == 0) {
        runAnalyze(tables, false);
        return;
    }
    for (const QString &table : tables) {
        if (!m_toAnalyze.contains(table))
            m_toAnalyze << table;
    }
}

void Connection::runAnalyze(const QStringList &tables, bool beside)
{
    try {
        ensureOpen();
    } catch (const DbError &e) {
        qCWarning(lcDb) << "analyze not run:" << e.description();
        return;
    }
    for (const QString &table : tables) {
        if (backend() == Backend::Sqlite) {
            analyzeEmbedded(
                nativeText((Sql("analyze ") + Sql::identifier(table)).render(backend()).text),
                findTable(table, m_database), beside);
            continue;
        }
        // On the service back end a vacuum comes with the analysis: it marks the pages of the
        // rows just written as visible to all, without which an index-only scan (the reminders'
        // counts) still reads every row it counts from the table until the server's autovacuum
        // gets there.
        const QString text = (Sql("vacuum (analyze) ") + Sql::identifier(table)).render(backend()).text;
        QSqlQuery q(handle());
        if (!q.exec(nativeText(text)))
            qCWarning(lcDb) << "analyze failed:" << table << q.lastError().text();
    }
}

void Connection::analyzeEmbedded(const QString &statement, const Table *table, bool beside)
{
    if (beside)
        analyseBeside(m_file, statement, table);
    else if (analyseEmbedded(handle(), statement, table) && table)
        reloadStatistics(true);
}

void Connection::reloadStatistics(bool wait)
{
    // The planner reads its statistics with the schema, which an analysis leaves as it was: this
    // reads them again, and the statements prepared before are planned afresh. It takes the
    // write lock for a moment.
    const quint64 renewed = analysesBeside();
    QSqlQuery q(handle());
    if (!wait)
        waitForWriters(handle(), false);
    if (q.exec(QStringLiteral("ANALYZE sqlite_schema")))
        m_statisticsRead = renewed;
    else if ((q.lastError().nativeErrorCode().toInt() & 0xff) != SQLITE_BUSY)
        qCInfo(lcDb) << "statistics not reloaded now:" << q.lastError().text();
    if (!wait)
        waitForWriters(handle(), true);
}

void Connection::optimizeEmbedded(bool beside)
{
    if (backend() != Backend::Sqlite)
        return;
    const QSqlDatabase db = handle();
    if (!db.isOpen() || isDamaged(m_file))
        return;
    m_sinceUpkeep.start();
    // It writes only when statistics are worth renewing, and then gives way to a workstation that
    // holds the write lock rather than wait for it: the next time will do.
    // SQLite names the analyses it finds worth running, and they run as every analysis here
    // does, with the account's figures put right.
    QSqlQuery q(db);
    QStringList analyses;
    waitForWriters(db, false);
    if (!q.exec(QStringLiteral("PRAGMA optimize(0x03)")))
        qCInfo(lcDb) << "statistics not looked after now:" << q.lastError().text();
    while (q.next())
        analyses << q.value(0).toString();
    q.finish();
    for (const QString &analysis : std::as_const(analyses)) {
        // ANALYZE "main"."hy_caiwumx"
        const QString table = analysis.section(u'"', -2, -2);
        const Table *described = nullptr;
        for (const Database d : allDatabases()) {
            if (!described)
                described = findTable(d, table);
        }
        analyzeEmbedded(nativeText(analysis), described, beside);
    }
    waitForWriters(db, true);
}

void Connection::begin()
{
    ensureOpen();
    if (m_transactionDepth++ > 0)
        return;
    m_rollbackOnly = false;
    m_transientCode.clear();
    m_undo.clear();
    m_announced.clear();
    m_toAnalyze.clear();
    m_savepoints.clear();
    try {
        awaitSoundFile();
        execPlain(beginStatement(backend()));
    } catch (...) {
        m_transactionDepth = 0;
        throw;
    }
}

void Connection::commit()
{
    Q_ASSERT(m_transactionDepth > 0);
    if (--m_transactionDepth > 0)
        return;
    // Another connection may have found the file damaged while this transaction ran: none of it
    // lands then either.
    const bool damaged = isDamaged(m_file);
    if (m_rollbackOnly || damaged) {
        m_rollbackOnly = false;
        undoInMemory();
        execPlain(QStringLiteral("ROLLBACK"));
        if (damaged)
            throw DbError(damagedFileText(m_file));
        // A part that gave way to the server's rollback did not save the rest.
        if (!m_transientCode.isEmpty())
            throw DbError(failureText(m_transientCode, backend()), m_transientCode);
        throw DbError(QStringLiteral("事务已回滚"));
    }
    try {
        execPlain(QStringLiteral("COMMIT"));
        ++m_traffic.commits;
    } catch (...) {
        QSqlQuery q(handle());
        q.exec(QStringLiteral("ROLLBACK"));
        undoInMemory();
        throw;
    }
    m_undo.clear();
    m_savepoints.clear();
    // The embedded back end's analyses hold the write lock: they run beside, and the posting
    // returns without them.
    QStringList toAnalyze;
    toAnalyze.swap(m_toAnalyze);
    if (!toAnalyze.isEmpty())
        runAnalyze(toAnalyze, true);
    const bool upkeep = std::exchange(m_upkeepNow, false)
        || (m_sinceUpkeep.isValid() && m_sinceUpkeep.hasExpired(UpkeepIntervalMs));
    if (upkeep) {
        m_sinceUpkeep.start();
        optimizeEmbedded(true);
    }
    QStringList announced;
    announced.swap(m_announced);
    if (m_changeReceiver && !announced.isEmpty())
        m_changeReceiver(announced);
    if (upkeep && m_upkeep) {
        try {
            m_upkeep(*this);
        } catch (const DbError &e) {
            qCWarning(lcDb).noquote() << "upkeep left for the next hour:" << e.description();
        }
    }
}

void Connection::announce(const QString &topic)
{
    if (m_transactionDepth == 0) {
        if (m_changeReceiver)
            m_changeReceiver({ topic });
    } else if (!m_announced.contains(topic)) {
        m_announced << topic;
    }
}

void Connection::onRollback(std::function<void()> undo)
{
    if (m_transactionDepth > 0)
        m_undo.push_back(std::move(undo));
}

void Connection::undoInMemory()
{
    m_announced.clear();
    m_toAnalyze.clear();
    m_savepoints.clear();
    undoInMemorySince(0);
}

void Connection::undoInMemorySince(std::size_t keep)
{
    // Latest change first, so each undo finds the state its change left.
    std::vector<std::function<void()>> undo(std::make_move_iterator(m_undo.begin() + keep),
                                            std::make_move_iterator(m_undo.end()));
    m_undo.resize(keep);
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
}

void Connection::setSavepoint()
{
    requireTransaction(*this);
    // Nested savepoints may share the name: each release or rollback reaches the latest one.
    execPlain(QStringLiteral("SAVEPOINT part"));
    m_savepoints.push_back({ m_undo.size(), m_announced.size(), m_rollbackOnly });
}

void Connection::releaseSavepoint()
{
    if (m_savepoints.empty())
        throw DbError(QStringLiteral("the savepoint ended with its transaction"));
    m_savepoints.pop_back();
    try {
        execPlain(QStringLiteral("RELEASE SAVEPOINT part"));
    } catch (...) {
        m_rollbackOnly = true;
        throw;
    }
}

void Connection::rollbackToSavepoint()
{
    // Its transaction has ended already, and the part with it.
    if (m_savepoints.empty())
        return;
    const SavepointMark mark = m_savepoints.back();
    m_savepoints.pop_back();
    for (auto &entry : m_statements)
        entry.second->query.finish();
    QSqlQuery q(handle());
    m_traffic.statements += 2;
    if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT part"))
        || !q.exec(QStringLiteral("RELEASE SAVEPOINT part"))) {
        // The part cannot be told from the rest any more: none of it may land.
        qCWarning(lcDb) << "rollback to savepoint failed:" << q.lastError().text();
        m_rollbackOnly = true;
        return;
    }
    // An inner guard that gave up inside the part gave up the part only; the server's rollback
    // of the whole transaction stands.
    m_rollbackOnly = mark.rollbackOnly || !m_transientCode.isEmpty();
    m_announced.resize(mark.announced);
    undoInMemorySince(mark.undo);
}

void Connection::rollback()
{
    Q_ASSERT(m_transactionDepth > 0);
    if (--m_transactionDepth > 0) {
        // An inner guard gave up: the whole posting must not land.
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    for (auto &entry : m_statements)
        entry.second->query.finish();
    ++m_traffic.statements;
    // A lost connection took its transaction with it on the server.
    if (m_state == State::Open) {
        QSqlQuery q(handle());
        if (!q.exec(QStringLiteral("ROLLBACK")))
            qCWarning(lcDb) << "rollback failed:" << q.lastError().text();
    }
    undoInMemory();
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_connection.commit();
}

Savepoint::Savepoint(Connection &connection) : m_connection(connection)
{
    m_connection.setSavepoint();
}

Savepoint::~Savepoint()
{
    if (!m_done)
        m_connection.rollbackToSavepoint();
}

void Savepoint::release()
{
    m_done = true;
    m_connection.releaseSavepoint();
}

bool postingRunsAgain(const Connection &connection, const DbError &error, int attempt)
{
    // Joined to an open transaction, the posting is a part of another one, which runs again whole.
    return !connection.inTransaction() && runAgainAfter(error, attempt);
}

void requireTransaction(const Connection &connection)
{
    if (!connection.inTransaction())
        throw DbError(QStringLiteral("a posting must run inside a transaction"));
}

CAdoConn::CAdoConn() : Connection(Database::Yqb, {}, true) {}

CAdoConnYonghu::CAdoConnYonghu()
    : Connection(Database::Yonghu, QStringLiteral("无法获得用户信息,请检测网络设置!"), true)
{
}

CAdoConnDuanxin::CAdoConnDuanxin() : Connection(Database::Duanxin, {}, true) {}

CAdoConnChushi::CAdoConnChushi()
    : Connection(Database::Chushi,
                 QStringLiteral("异常错误,关键文件可能被删除,重新安装可解决此问题!"), false)
{
}

} // namespace tavelro::db
