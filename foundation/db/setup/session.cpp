/*
 * Opens one named Qt SQL connection for a set-up, to the service back end (PostgreSQL) or to the
 * embedded SQLite file, and runs every statement through plain() or exec(). Both rewrite the text
 * for the embedded back end with native(), and both turn any failure into a DbError through
 * failed(). Opening the embedded file sorts failures into three kinds: a damaged file is marked
 * and reported, a file held by another program gets a held-file error the start may retry, and
 * anything else is a plain cannot-open error. The catalogue queries read PostgreSQL's own tables.
 * The destructor closes the connection and removes it by name.
 */
#include "foundation/db/setup/session.h"
#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

QString cannotOpen(const QString &path)
{
    return QStringLiteral("无法打开数据库文件 %1").arg(path);
}

Header headerOf(const QString &path)
{
    QFile file(path);
    // A nonempty file shorter than 16 bytes reads fewer bytes, fails the comparison and counts as
    // Foreign.
    if (!file.open(QIODevice::ReadOnly))
        return Header::Unreadable;
    if (file.size() == 0)
        return Header::Empty;
    return file.read(16) == QByteArray("SQLite format 3\0", 16) ? Header::Database : Header::Foreign;
}

Session::Session(const DbConfig &config, std::chrono::milliseconds busyWait)
    : m_config(config)
{
    if (config.backend == Backend::Sqlite && isDamaged(config.embeddedFile()))
        throw DbError(damagedFileText(config.embeddedFile()));
    // A start upgrades on a thread of its own while another set-up may run beside it.
    static std::atomic<int> counter = 0;
    // Qt registers connections globally by name, so each set-up takes its own name from the
    // counter, for example "tavelro-setup-2" for the second. Two set-ups on separate threads then
    // never share one connection.
    m_name = QStringLiteral("tavelro-setup-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(
        config.backend == Backend::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
        m_name);
    if (config.backend == Backend::Postgres) {
        config.applyTo(db, QStringLiteral("tavelro-setup"));
        if (!db.open()) {
            qCWarning(lcDb).noquote() << "cannot connect:" << config.describe()
                                      << db.lastError().text().simplified();
            throw DbError(cannotConnectText(config.describe()));
        }
        // Hides notices such as those from statements with IF NOT EXISTS, which the set-up runs
        // often.
        plain(QStringLiteral("SET client_min_messages TO warning"));
        return;
    }
    const QString path = config.embeddedFile();
    m_file = path;
    QString cause;
    QString code;
    // A file that is there but no database (its header overwritten, a half-written copy) is
    // damaged, and the operator is told what to do about it; a missing or empty one is not.
    bool damaged = false;
    // A missing file counts as a database so that opening creates it. An empty one gets
    // Header::Empty, is refused as not a database, and is not marked damaged.
    const Header header = QFileInfo::exists(path) ? headerOf(path) : Header::Database;
    if (header != Header::Database) {
        cause = QStringLiteral("not a database file");
        damaged = header == Header::Foreign;
    } else {
        db.setDatabaseName(path);
        // The driver itself never waits for a lock. Waiting is left to the busy handler that
        // waitForLocks() installs, bounded by busyWait.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!db.open()) {
            cause = db.lastError().text();
        } else {
            m_lockWait.limit = busyWait;
            waitForLocks(true);
            limitEmbeddedLog(db);
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
                cause = probe.lastError().text();
                // The native code is kept so that the held-file error below can be told apart from
                // other failures.
                damaged = markIfDamaged(probe.lastError(), path);
                code = probe.lastError().nativeErrorCode();
            }
        }
    }
    if (!cause.isEmpty()) {
        qCWarning(lcDb) << "cannot open" << path << cause;
        db.close();
        // The local handle is dropped first, because Qt removes a connection cleanly only when no
        // handle to it is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        if (damaged) {
            markDamaged(path);
            throw DbError(damagedFileText(path));
        }
        // Another program holds the file: the start may try again once it lets go.
        DbError held(heldFileText(path), code);
        if (isHeldElsewhere(held))
            throw held;
        throw DbError(cannotOpen(path));
    }
}

Session::~Session()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QString Session::native(const QString &text) const
{
    return m_config.backend == Backend::Sqlite ? embeddedStatement(text) : text;
}

void Session::waitForLocks(bool wait)
{
    const QVariant handle = QSqlDatabase::database(m_name, false).driver()->handle();
    // Only the SQLite driver's handle is a sqlite3*, so on the service back end nothing is
    // installed. Passing false removes the handler, and a locked statement then fails at once.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        sqlite3_busy_handler(*static_cast<sqlite3 *const *>(handle.constData()),
                             wait ? &LockWait::handler : nullptr, &m_lockWait);
}

void Session::plain(const QString &text)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(native(text)))
        failed(q, text);
}

QSqlQuery Session::exec(const QString &text, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.prepare(native(text));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        failed(q, text);
    return q;
}

int Session::version()
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    const QString probe = m_config.backend == Backend::Postgres
        ? QStringLiteral("select to_regclass('yqb.schema_version') is not null")
        : QStringLiteral("select count(*) from yqb.sqlite_master where name='schema_version'");
    // A database without schema_version, such as a new one, has version 0. Otherwise the highest
    // recorded version wins.
    if (!q.exec(native(probe)) || !q.next())
        failed(q, probe);
    if (!q.value(0).toBool())
        return 0;
    const QString read = QStringLiteral("select max(version) from yqb.schema_version");
    if (!q.exec(native(read)) || !q.next())
        failed(q, read);
    return q.value(0).toInt();
}

QHash<QString, QString> Session::indexShapes(Database db)
{
    QHash<QString, QString> shapes;
    // Builds the same text as shapeOf(): "unique " where the index is unique, then its columns in
    // key order, for example "unique userid,danwei". Indexes not yet valid are left out and are
    // listed by unfinishedIndexes() instead. Expression keys carry number 0, match no column and
    // drop out.
    QSqlQuery q = exec(
        Sql("select c.relname, case when i.indisunique then 'unique ' else '' end"
            " || coalesce((select string_agg(a.attname, ',' order by k.o)"
            " from unnest(i.indkey::int2[]) with ordinality k(n, o)"
            " join pg_attribute a on a.attrelid=i.indrelid and a.attnum=k.n), '')"
            " from pg_index i join pg_class c on c.oid=i.indexrelid"
            " join pg_namespace n on n.oid=c.relnamespace where n.nspname=? and i.indisvalid",
            { databaseName(db) }));
    while (q.next())
        shapes.insert(q.value(0).toString(), q.value(1).toString());
    return shapes;
}

QSet<QString> Session::presentIndexes(Database db)
{
    // Only the names of valid indexes count, so an index whose build failed is not taken as
    // present.
    const QHash<QString, QString> shapes = indexShapes(db);
    return QSet<QString>(shapes.keyBegin(), shapes.keyEnd());
}

QSet<QString> Session::presentColumns()
{
    QSet<QString> columns;
    QSqlQuery q = exec(Sql("select table_schema || '.' || table_name || '.' || column_name"
                           " from information_schema.columns where table_schema not in"
                           " ('pg_catalog', 'information_schema')"));
    while (q.next())
        columns.insert(q.value(0).toString());
    return columns;
}

// Names come back qualified with their schema, as DROP INDEX in dropUnfinishedIndexes() takes
// them.
QStringList Session::unfinishedIndexes(Database db)
{
    QStringList names;
    QSqlQuery q = exec(Sql("select n.nspname || '.' || c.relname from pg_index i"
                           " join pg_class c on c.oid=i.indexrelid"
                           " join pg_namespace n on n.oid=c.relnamespace"
                           " where n.nspname=? and not i.indisvalid",
                           { databaseName(db) }));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void Session::quickCheck()
{
    if (m_config.backend == Backend::Sqlite)
        db::quickCheck(QSqlDatabase::database(m_name, false), m_file);
}

void Session::failed(const QSqlQuery &q, const QString &text)
{
    const QSqlError e = q.lastError();
    qCWarning(lcDb).noquote() << "set-up statement failed:" << text
                              << "| code:" << e.nativeErrorCode() << "|"
                              << e.text().simplified();
    // A damaged file is reported as such before the generic failure text.
    throwIfDamaged(e, m_file, text);
    throw DbError(failureText(e.nativeErrorCode(), m_config.backend), e.nativeErrorCode(), text);
}

// A statement that ends work which failed: its own failure (the connection gone with the work)
// tells nothing more.
void quietly(Session &s, const QString &statement)
{
    // Only DbError is swallowed.
    try {
        s.plain(statement);
    } catch (const DbError &) {
    }
}

} // namespace tavelro::db::setup
