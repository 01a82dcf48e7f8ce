#include "setup.h"
#include "damage.h"
#include "lockwait.h"
#include "dberror.h"
#include "initialdata.h"
#include "keptfigures.h"
#include "model.h"
#include "namechars.h"
#include "recordset.h"
#include "sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db {

namespace {

// The program version that the initial data publishes as current, so a single shop's version
// check finds nothing newer.
constexpr int ProgramVersion = 2007;

// An index whose columns the model changed steps aside under its name with this ending, while
// the model's is made under the name; it goes after the upgrade (dropRetiredIndexes()). The
// journal's narrow index of members stepped aside under the other name in earlier builds.
const QString RetiredEnding = QStringLiteral("_retired");
const QString EarlierRetiredJournalIndex = QStringLiteral("ix_hy_caiwumx_2_narrow");

// A schema change: brings a database from version - 1 to version.
struct Migration
{
    int version;
    std::function<void(class Session &)> apply;
};

QString cannotOpen(const QString &path)
{
    return QStringLiteral("无法打开数据库文件 %1").arg(path);
}

// What the first bytes of an existing file say. An empty or foreign file is refused before SQLite
// touches it: SQLite would take an empty file for a new database and write into it.
enum class Header { Database, Empty, Foreign, Unreadable };

Header headerOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Header::Unreadable;
    if (file.size() == 0)
        return Header::Empty;
    return file.read(16) == QByteArray("SQLite format 3\0", 16) ? Header::Database : Header::Foreign;
}

// A set-up connection: may create the embedded file, runs statements and fails loudly.
class Session
{
public:
    explicit Session(const DbConfig &config,
                     std::chrono::milliseconds busyWait = std::chrono::minutes(1))
        : m_config(config)
    {
        if (config.backend == Backend::Sqlite && isDamaged(config.embeddedFile()))
            throw DbError(damagedFileText(config.embeddedFile()));
        // A start upgrades on a thread of its own while another set-up may run beside it.
        static std::atomic<int> counter = 0;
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
        const Header header = QFileInfo::exists(path) ? headerOf(path) : Header::Database;
        if (header != Header::Database) {
            cause = QStringLiteral("not a database file");
            damaged = header == Header::Foreign;
        } else {
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            if (!db.open()) {
                cause = db.lastError().text();
            } else {
                m_lockWait.limit = busyWait;
                const QVariant handle = db.driver()->handle();
                if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
                    sqlite3_busy_handler(*static_cast<sqlite3 *const *>(handle.constData()),
                                         &LockWait::handler, &m_lockWait);
                QSqlQuery probe(db);
                if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
                    cause = probe.lastError().text();
                    damaged = markIfDamaged(probe.lastError(), path);
                    code = probe.lastError().nativeErrorCode();
                }
            }
        }
        if (!cause.isEmpty()) {
            qCWarning(lcDb) << "cannot open" << path << cause;
            db.close();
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

    ~Session()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    Backend backend() const { return m_config.backend; }
    const DbConfig &config() const { return m_config; }

    // Told what the set-up is doing as it goes on (see UpgradeProgress); none unless given.
    UpgradeProgress progress;
    void tell(const QString &stage) const
    {
        if (progress)
            progress(stage);
    }

    // Whether this set-up summed the journal's totals per day beside the tills, so that its
    // upgrade only catches up with what they changed meanwhile (see fillDailyTotalsBeside()).
    bool dailyTotalsFilledBeside = false;
    // The same of the timings' keys per day (see fillTimingDaysBeside()).
    bool timingDaysFilledBeside = false;
    // The same of the set of the characters of the members' names (see fillNameCharsBeside()).
    bool nameCharsFilledBeside = false;

    // On the embedded back end the statements' database qualifiers drop: one file holds all.
    QString native(const QString &text) const
    {
        return m_config.backend == Backend::Sqlite ? embeddedStatement(text) : text;
    }

    void plain(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(native(text)))
            failed(q, text);
    }

    QSqlQuery exec(const Sql &sql)
    {
        const Sql::Rendered r = sql.render(m_config.backend);
        return exec(r.text, r.values);
    }

    // A statement of the model's, its values bound by position.
    QSqlQuery exec(const QString &text, const QVariantList &values)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(native(text));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            failed(q, text);
        return q;
    }

    // The stored version, 0 when the version table does not exist yet.
    int version()
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        const QString probe = m_config.backend == Backend::Postgres
            ? QStringLiteral("select to_regclass('yqb.schema_version') is not null")
            : QStringLiteral("select count(*) from yqb.sqlite_master where name='schema_version'");
        if (!q.exec(native(probe)) || !q.next())
            failed(q, probe);
        if (!q.value(0).toBool())
            return 0;
        const QString read = QStringLiteral("select max(version) from yqb.schema_version");
        if (!q.exec(native(read)) || !q.next())
            failed(q, read);
        return q.value(0).toInt();
    }

    // The usable indexes a schema of the service back end has, by name: their columns, joined
    // by commas ("" for an expression), with "unique " before them for a unique one. An index that
    // a build beside the tills left unfinished is there by name but unusable: it counts as
    // missing (see dropUnfinishedIndexes()).
    QHash<QString, QString> indexShapes(Database db)
    {
        QHash<QString, QString> shapes;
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

    QSet<QString> presentIndexes(Database db)
    {
        const QHash<QString, QString> shapes = indexShapes(db);
        return QSet<QString>(shapes.keyBegin(), shapes.keyEnd());
    }

    // The columns of the service back end's schemas, as "schema.table.column".
    QSet<QString> presentColumns()
    {
        QSet<QString> columns;
        QSqlQuery q = exec(Sql("select table_schema || '.' || table_name || '.' || column_name"
                               " from information_schema.columns where table_schema not in"
                               " ('pg_catalog', 'information_schema')"));
        while (q.next())
            columns.insert(q.value(0).toString());
        return columns;
    }

    // The unusable indexes of a schema of the service back end, qualified.
    QStringList unfinishedIndexes(Database db)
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

    // The embedded file read through before anything is written (see db::quickCheck).
    void quickCheck()
    {
        if (m_config.backend == Backend::Sqlite)
            db::quickCheck(QSqlDatabase::database(m_name, false), m_file);
    }

private:
    [[noreturn]] void failed(const QSqlQuery &q, const QString &text)
    {
        const QSqlError e = q.lastError();
        qCWarning(lcDb).noquote() << "set-up statement failed:" << text
                                  << "| code:" << e.nativeErrorCode() << "|"
                                  << e.text().simplified();
        throwIfDamaged(e, m_file, text);
        throw DbError(failureText(e.nativeErrorCode(), m_config.backend), e.nativeErrorCode(), text);
    }

    DbConfig m_config;
    QString m_name;
    QString m_file; // the embedded back end's, once it opened
    // How long a statement waits for a lock another connection holds on the embedded file, by
    // the clock: with SQLite's own time-out the held file's box came at two or three times the
    // wait on a loaded machine.
    LockWait m_lockWait { std::chrono::milliseconds(0) };
};

// The older layout kept each database in a file of its own beside yqb.db (attached to one
// connection, which could tear a transaction spanning them). Its first start moves the other three
// into yqb.db. The merged file is built aside and put in place by one rename; only then do the old
// files go. A crash before the rename leaves the old layout as it was (the next start merges
// again), a crash after it a complete yqb.db whose leftovers the next start removes.
class OldLayout
{
public:
    explicit OldLayout(const DbConfig &config)
        : m_config(config)
    {
        for (Database d : allDatabases()) {
            if (d != Database::Yqb && QFileInfo::exists(config.fileOf(databaseName(d))))
                m_others << d;
        }
    }

    bool present() const { return !m_others.isEmpty(); }

    void merge()
    {
        const QString target = m_config.embeddedFile();
        // Holds the accounts table: merged before, only the leftovers were not removed yet.
        if (QFileInfo::exists(target) && holdsAccounts(target)) {
            removeOthers();
            return;
        }
        QList<Database> sources = m_others;
        if (QFileInfo::exists(target))
            sources.prepend(Database::Yqb);
        // Each old file on its own, without a write-ahead log beside it: the log of the old yqb.db
        // must not outlive it and be replayed into the merged file that takes its name.
        for (Database d : sources)
            dropWriteAheadLog(m_config.fileOf(databaseName(d)));
        const QString merged = target + QStringLiteral(".merge");
        removeWithCompanions(merged);
        build(merged, sources);
        if (::rename(QFile::encodeName(merged).constData(), QFile::encodeName(target).constData())
            != 0)
            throw DbError(cannotOpen(target));
        syncFolder();
        removeOthers();
    }

private:
    static void check(QSqlQuery &q, bool ok, const QString &path)
    {
        if (!ok) {
            qCWarning(lcDb) << "merging" << path << q.lastQuery() << q.lastError().text();
            throw DbError(cannotOpen(path));
        }
    }

    // A plain connection to one file, closed and removed when the scope ends. Only the merged
    // file is made; the old ones must be databases already.
    struct Plain
    {
        explicit Plain(const QString &path, bool create = false)
        {
            static std::atomic<int> counter = 0;
            name = QStringLiteral("tavelro-merge-%1").arg(++counter);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
            if ((!create && headerOf(path) != Header::Database) || !db.open()) {
                qCWarning(lcDb) << "cannot open" << path << db.lastError().text();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw DbError(cannotOpen(path));
            }
        }
        ~Plain()
        {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
        QString name;
    };

    static bool holdsAccounts(const QString &path)
    {
        Plain c(path);
        QSqlQuery q(c.db());
        check(q,
              q.exec(QStringLiteral(
                  "select count(*) from sqlite_master where type='table' and name='yonghu'"))
                  && q.next(),
              path);
        return q.value(0).toInt() > 0;
    }

    static void dropWriteAheadLog(const QString &path)
    {
        Plain c(path);
        QSqlQuery q(c.db());
        check(q, q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next(), path);
        // Another program still holding the file keeps its log: merge another time.
        check(q, q.value(0).toString().compare(u"delete", Qt::CaseInsensitive) == 0, path);
    }

    void build(const QString &merged, const QList<Database> &sources)
    {
        Plain c(merged, true);
        QSqlQuery q(c.db());
        for (Database d : sources) {
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS old_") + databaseName(d));
            q.addBindValue(m_config.fileOf(databaseName(d)));
            check(q, q.exec(), m_config.fileOf(databaseName(d)));
        }
        check(q, q.exec(QStringLiteral("BEGIN")), merged);
        for (Database d : sources)
            copySchemaAndRows(q, QStringLiteral("old_") + databaseName(d), merged);
        check(q, q.exec(QStringLiteral("COMMIT")), merged);
    }

    static void copySchemaAndRows(QSqlQuery &q, const QString &source, const QString &merged)
    {
        // Tables first (with their rows), then indexes and the rest. The stored texts name their
        // objects without a database, so they create them in the merged file.
        check(
            q,
            q.exec(QStringLiteral("select type,name,sql from %1.sqlite_master where sql is not null"
                                  " and name not like 'sqlite_%' order by type<>'table', rowid")
                       .arg(source)),
            merged);
        QList<std::pair<QString, QString>> objects;
        while (q.next())
            objects << std::pair(q.value(0).toString() + u' ' + q.value(1).toString(),
                                 q.value(2).toString());
        q.finish();
        // A virtual table (a full-text index) makes its shadow tables itself and holds no rows of
        // its own; its shadow tables' rows are copied as they are.
        QMap<QString, QString> kinds;
        check(q,
              q.exec(QStringLiteral("select name,type from pragma_table_list where schema='%1'")
                         .arg(source)),
              merged);
        while (q.next())
            kinds.insert(q.value(0).toString(), q.value(1).toString());
        q.finish();
        bool sequence = false;
        for (const auto &[kindAndName, sql] : objects) {
            const bool isTable = kindAndName.startsWith(u"table ");
            const QString kind = isTable ? kinds.value(kindAndName.mid(6)) : QString();
            if (kind != u"shadow")
                check(q, q.exec(sql), merged);
            if (isTable && kind != u"virtual") {
                const QString table = kindAndName.mid(6);
                check(q,
                      q.exec(QStringLiteral("%3 into main.\"%1\" select * from %2.\"%1\"")
                                 .arg(table, source,
                                      kind == u"shadow" ? QStringLiteral("insert or replace")
                                                      : QStringLiteral("insert"))),
                      merged);
                sequence = true;
            }
        }
        if (!sequence)
            return;
        // The keys go on where the old files left them, also past rows that were deleted.
        check(q,
              q.exec(QStringLiteral(
                         "select count(*) from %1.sqlite_master where name='sqlite_sequence'")
                         .arg(source))
                  && q.next(),
              merged);
        if (q.value(0).toInt() == 0)
            return;
        q.finish();
        check(q,
              q.exec(QStringLiteral("delete from main.sqlite_sequence where name in (select name "
                                    "from %1.sqlite_sequence)")
                         .arg(source)),
              merged);
        check(q,
              q.exec(QStringLiteral("insert into main.sqlite_sequence (name,seq) select name,seq "
                                    "from %1.sqlite_sequence")
                         .arg(source)),
              merged);
    }

    static void removeWithCompanions(const QString &path)
    {
        for (const char *suffix : { "", "-journal", "-wal", "-shm" })
            QFile::remove(path + QLatin1StringView(suffix));
    }

    void removeOthers()
    {
        for (Database d : std::as_const(m_others))
            removeWithCompanions(m_config.fileOf(databaseName(d)));
    }

    // The rename reaches the disk before the old files go.
    void syncFolder()
    {
        const int fd
            = ::open(QFile::encodeName(m_config.folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    DbConfig m_config;
    QList<Database> m_others;
};

void insertInitialData(Session &s)
{
    for (const QString &unit : defaultUnits())
        s.exec(Sql("insert into yqb_chushi.jldanwei (danwei) values (?)", {unit}));
    for (const TemplateDefault &t : defaultTemplates())
        s.exec(Sql("insert into yqb_chushi.dxmoban (ming,neirong,luokuan,xt) values (?,?,?,1)",
                   {t.ming, t.neirong, t.luokuan}));
    for (const RightDefault &r : defaultRights())
        s.exec(Sql("insert into yqb_chushi.quan (ming,quan) values (?,?)", {r.ming, r.quan}));
    for (const OptionDefault &o : defaultOptions())
        s.exec(Sql("insert into yqb_chushi.shezhi (lei,ming,canshu) values (?,?,?)",
                   {o.lei, o.ming, o.canshu}));
    const ReceiptDefault r = defaultReceipt();
    s.exec(Sql("insert into yqb_chushi.xiaopiao (ziti1,ziti2,daxiao1,daxiao2,beizhu) "
               "values (?,?,?,?,?)",
               {r.ziti1, r.ziti2, r.daxiao1, r.daxiao2, r.beizhu}));
    s.exec(Sql("insert into yonghu.shengji (ming,banben,qiangzhi,beizhu) values (?,?,0,'')",
               {QStringLiteral("青禾坊云签本"), ProgramVersion}));
}

// An index of the model as Session::indexShapes() tells one of the service back end.
QString shapeOf(const Index &index)
{
    QStringList columns;
    for (const char *c : index.columns)
        columns << QString::fromLatin1(c).section(u' ', 0, 0); // without its order
    return (index.unique ? QStringLiteral("unique ") : QString()) + columns.join(u',');
}

// On the service back end, a model's index that stands under its name with other columns steps
// aside under the retired name, so that the model's can be made under it: the rename holds no
// till, where a drop would lock the table against every reader until the set-up commits. An
// index changed twice may find the name taken by its shape before, which a till kept from going
// (dropRetiredIndexes()): it takes the next free one.
void retireChangedIndexes(Session &s, const Table &table, const QHash<QString, QString> &shapes)
{
    for (std::size_t n = 0; n < table.indexes.size(); ++n) {
        const QString name = indexName(table, n);
        const auto shape = shapes.constFind(name);
        if (table.indexes[n].embeddedOnly || shape == shapes.constEnd()
            || *shape == shapeOf(table.indexes[n]))
            continue;
        QString retired = name + RetiredEnding;
        for (int again = 2; shapes.contains(retired); ++again)
            retired = name + RetiredEnding + QString::number(again);
        s.plain(QStringLiteral("ALTER INDEX %1.%2 RENAME TO %3")
                    .arg(databaseName(table.database), name, retired));
    }
}

// The service back end's index that a build beside the tills left unusable goes, so that its
// statement, IF NOT EXISTS, makes it. Beside the tills it goes without locking its table.
void dropUnfinishedIndexes(Session &s, Database db, bool besideTheTills)
{
    for (const QString &name : s.unfinishedIndexes(db))
        s.plain((besideTheTills ? QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ")
                                : QStringLiteral("DROP INDEX IF EXISTS "))
                + name);
}

// New tables and indexes of the main database; what is there already stays as it is. Every step
// that calls this creates the indexes of today's model, so the rows of an index that became
// unique are made unique first: an account's units once each, the first of a repeated one kept
// (version 6); an account's gifts once each, the first of a repeated one kept and its
// redemptions moved over to it, so the redemption detail still lists them (version 14).
// The tables and indexes of today's model that a database lacks. On the service back end an
// index that is there already is left out: its statement, IF NOT EXISTS or not, would lock its
// table against every writer until the set-up commits. Those the upgrade made beside the tills
// before its lock (buildIndexesBeside()) are there already.
void createModelTables(Session &s, Database db)
{
    QSet<QString> present;
    if (s.backend() == Backend::Postgres) {
        dropUnfinishedIndexes(s, db, false);
        const QHash<QString, QString> shapes = s.indexShapes(db);
        for (const Table &t : tables()) {
            if (t.database == db)
                retireChangedIndexes(s, t, shapes);
        }
        present = s.presentIndexes(db);
    }
    for (const QString &statement : createStatements(db, s.backend(), present))
        s.plain(statement);
}

// The same for one table.
void createModelTable(Session &s, const Table &table)
{
    QSet<QString> present;
    if (s.backend() == Backend::Postgres) {
        dropUnfinishedIndexes(s, table.database, false);
        retireChangedIndexes(s, table, s.indexShapes(table.database));
        present = s.presentIndexes(table.database);
    }
    for (const QString &statement : createStatements(table, s.backend(), present))
        s.plain(statement);
}

// The name an index statement of the model makes ("CREATE ... INDEX IF NOT EXISTS <name> ON").
QString indexNameOf(const QString &statement)
{
    static const QRegularExpression name(QStringLiteral("INDEX IF NOT EXISTS (\\S+) ON "));
    return name.match(statement).captured(1);
}

// The index statements of the service back end that make an index not present yet.
QStringList missingOnly(const QStringList &statements, const QSet<QString> &present)
{
    QStringList missing;
    for (const QString &statement : statements) {
        if (!present.contains(indexNameOf(statement)))
            missing << statement;
    }
    return missing;
}

void createMissingTables(Session &s)
{
    s.plain(QStringLiteral("delete from yqb.hy_jldanwei where jlid not in"
                           " (select min(jlid) from yqb.hy_jldanwei group by userid,danwei)"));
    s.plain(QStringLiteral(
        "update yqb.hy_hyjifencl set hydhid=(select min(b.hydhid) from yqb.hy_hyduihuan a"
        " join yqb.hy_hyduihuan b on b.userid=a.userid and b.wupin=a.wupin"
        " where a.hydhid=hy_hyjifencl.hydhid and a.userid=hy_hyjifencl.userid)"
        " where hydhid in (select hydhid from yqb.hy_hyduihuan where hydhid not in"
        " (select min(hydhid) from yqb.hy_hyduihuan group by userid,wupin))"));
    s.plain(QStringLiteral("delete from yqb.hy_hyduihuan where hydhid not in"
                           " (select min(hydhid) from yqb.hy_hyduihuan group by userid,wupin)"));
    createModelTables(s, Database::Yqb);
}

// Card numbers are stored without blanks at their ends; numbers written before keep theirs until
// this trims them, per account. A number whose trimmed form another member of the account has
// stays as it is, so two cards never merge into one number; the log names both members, and the
// shop renumbers one of them.
void trimCardNumbers(Session &s)
{
    struct Padded
    {
        qint64 hyid;
        qint64 userid;
        QString trimmed;
    };
    QList<Padded> padded;
    QSqlQuery rows = s.exec(Sql("select hyid,userid,bianhao from yqb.hy_hy order by hyid"));
    while (rows.next()) {
        const QString number = rows.value(2).toString();
        if (number != number.trimmed())
            padded.append({ rows.value(0).toLongLong(), rows.value(1).toLongLong(),
                            number.trimmed() });
    }
    rows.finish();
    for (const Padded &p : std::as_const(padded)) {
        QSqlQuery twin = s.exec(Sql("select hyid from yqb.hy_hy where userid=? and bianhao=?",
                                    { p.userid, p.trimmed }));
        if (twin.next()) {
            qCWarning(lcDb) << "card number of member" << p.hyid << "of account" << p.userid
                            << "keeps its blanks: member" << twin.value(0).toLongLong()
                            << "has the number without them";
            continue;
        }
        s.exec(Sql("update yqb.hy_hy set bianhao=? where hyid=?", { p.trimmed, p.hyid }));
    }
}

// Adds a column of today's model to a table. A database brought back to an earlier version by
// hand may have the column already: it stays as it is.
void addModelColumn(Session &s, Database db, const QString &table, const QString &column)
{
    // The embedded file holds the tables of every database under their own names.
    const Sql hasColumn = s.backend() == Backend::Postgres
        ? Sql("select count(*) from information_schema.columns where table_schema=?"
              " and table_name=? and column_name=?",
              { databaseName(db), table, column })
        : Sql("select count(*) from pragma_table_info(?) where name=?", { table, column });
    QSqlQuery probe = s.exec(hasColumn);
    const bool there = probe.next() && probe.value(0).toInt() > 0;
    probe.finish();
    if (!there)
        s.plain(addColumnStatement(db, table, column, s.backend()));
}

// The reminders find birthdays by the stored month and day (hy_hy.srmd), which every write of
// chusheng keeps. Existing members get it here: a day stored as the program writes it, set-wise;
// any other non-empty chusheng through the program's own reader, one by one, so that a day the
// program cannot read stays without one, as it matches no reminder.
void addBirthdayKeys(Session &s)
{
    addModelColumn(s, Database::Yqb, QStringLiteral("hy_hy"), QStringLiteral("srmd"));
    const Sql key = Sql("update yqb.hy_hy set srmd=") + Sql::month(Sql("chusheng")) + Sql("*100+")
        + Sql::day(Sql("chusheng")) + Sql(" where srmd is null");
    if (s.backend() == Backend::Postgres) {
        s.exec(key + Sql(" and chusheng is not null"));
    } else {
        // A day that does not exist ("1990-02-30") keeps its text through date() but not
        // through the day number.
        s.exec(key + Sql(" and length(chusheng)=10 and date(julianday(chusheng))=chusheng"));
        struct Key
        {
            qint64 hyid;
            int srmd;
        };
        QList<Key> keys;
        QSqlQuery rows = s.exec(Sql("select hyid,chusheng from yqb.hy_hy"
                                    " where srmd is null and chusheng is not null"));
        while (rows.next()) {
            const QDate d = readDate(rows.value(1));
            if (d.isValid())
                keys.append({ rows.value(0).toLongLong(), d.month() * 100 + d.day() });
        }
        rows.finish();
        for (const Key &k : std::as_const(keys))
            s.exec(Sql("update yqb.hy_hy set srmd=? where hyid=?", { k.srmd, k.hyid }));
    }
    createMissingTables(s);
}

// The schema the service back end's pg_trgm lives in; empty where the server lacks it.
QString trigramSchema(Session &s)
{
    QSqlQuery where = s.exec(Sql("select n.nspname from pg_extension e join pg_namespace n"
                                 " on n.oid=e.extnamespace where e.extname='pg_trgm'"));
    const QString schema = where.next() ? where.value(0).toString() : QString();
    where.finish();
    return schema;
}

// On the embedded back end, the empty index of characters and pairs of each table's short
// searched columns, and the set of those of its numbers, with their triggers.
void createShortGramsTables(Session &s)
{
    if (s.backend() != Backend::Sqlite)
        return;
    for (const Table &t : tables()) {
        if (!t.shortSearched.empty()) {
            s.plain(shortGramsTableStatement(t));
            for (const QString &statement : shortGramsTriggers(t))
                s.plain(statement);
        }
        if (!t.serviceShortSearched.empty()) {
            s.plain(numberGramsTableStatement(t));
            for (const QString &statement : numberGramsTriggers(t))
                s.plain(statement);
        }
    }
}

// On the service back end the set of the characters of the members' names and its triggers.
void createNameChars(Session &s)
{
    s.plain(nameCharsTableStatement());
    for (const QString &statement : nameCharsTriggers())
        s.plain(statement);
}

bool fillBegunBeside(Session &s, int version, QLatin1StringView table);

// The trigram indexes of the searched columns, filled from the rows there already. On the service
// back end they need pg_trgm, which a server may lack or the role may not be allowed to create:
// then searches go on as scans, as before, and the log says why.
void createSearchIndexes(Session &s)
{
    if (s.backend() == Backend::Sqlite) {
        // One the upgrade began to fill beside the tills is landed by its step
        // (finishFillBeside()): made and filled here, the rows above the mark would go in twice.
        const auto filling = [&s](const Table &t) {
            return (&t == findTable(Database::Yqb, u"hy_caiwumx") && fillBegunBeside(s, 24, {}))
                || (&t == findTable(Database::Yqb, u"hy_jishi") && fillBegunBeside(s, 22, {}));
        };
        for (const Table &t : tables()) {
            if (t.database != Database::Yqb || t.searched.empty() || filling(t))
                continue;
            for (const QString &statement : searchIndexStatements(t, Backend::Sqlite))
                s.plain(statement);
            s.plain(fillSearchTableStatement(t));
        }
        return;
    }
    s.plain(QStringLiteral("SAVEPOINT trigram_indexes"));
    try {
        s.plain(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA yqb"));
        // Installed before, it may live in another schema.
        const QString schema = trigramSchema(s);
        for (const QString &statement :
             missingOnly(searchIndexStatements(Database::Yqb, Backend::Postgres, schema),
                         s.presentIndexes(Database::Yqb)))
            s.plain(statement);
        s.plain(QStringLiteral("RELEASE SAVEPOINT trigram_indexes"));
    } catch (const DbError &e) {
        // The server rolled back the whole set-up, not only this part: it runs again whole.
        if (isTransient(e))
            throw;
        qCInfo(lcDb).noquote() << "no trigram indexes: searches within member texts scan the"
                                  " members instead:" << e.description();
        s.plain(QStringLiteral("ROLLBACK TO SAVEPOINT trigram_indexes"));
    }
}

// The triggers that keep the running totals, and the totals filled from the rows there already,
// in the set-up's transaction: the embedded file's writers wait for all of it, and on the service
// back end making a trigger locks its table against writers until the set-up commits, so no row
// changes between the fill and the first change the triggers count.
void createRunningTotals(Session &s, bool fill)
{
    for (Database d : allDatabases()) {
        for (const QString &statement : runningTotalsStatements(d, s.backend()))
            s.plain(statement);
    }
    if (!fill)
        return;
    for (const QString &statement : fillRunningTotalsStatements())
        s.plain(statement);
}

// On the service back end, the totals per kind summed from the totals per day the upgrade summed
// beside the tills and what the tills changed since (see fillDailyTotalsBeside()): a few rows a
// day instead of the whole journal, while the triggers just made hold the journal still.
void sumKindTotalsFromTheDays(Session &s)
{
    s.plain(QStringLiteral("delete from yqb.hy_caiwuhz"));
    s.plain(QStringLiteral("insert into yqb.hy_caiwuhz (userid,lei,jine,mingxi,shu)"
                           " select userid,lei,sum(jine),sum(mingxi),sum(shu) from"
                           " (select userid,lei,jine,mingxi,shu from yqb.hy_caiwurhz union all"
                           " select userid,lei,jine,mingxi,shu from yqb.%1) d group by userid,lei")
                .arg(QLatin1StringView(DailyTotalsCatchUp)));
}

// The members' indexes that version 25 puts aside (RetiredEnding) where the database has them:
// the balances' (the service back end made it up to version 24) and the grams' made by the
// function before, which goes with them.
QStringList memberIndexesAside()
{
    const Table &members = *findTable(Database::Yqb, u"hy_hy");
    return QStringList { QStringLiteral("yqb.")
                         + indexOver(members, { "userid", "lid", "yufu", "xiaofei", "jifen" }) }
    + shortGramsIndexNames();
}

// Puts them aside, where a database has them as made before: a grams index an upgrade made just
// now by the new function stays. A rename does not lock the members against the tills.
void putMemberIndexesAside(Session &s)
{
    for (const QString &index : memberIndexesAside()) {
        QSqlQuery before = s.exec(
            Sql("select indexdef not like ? from pg_indexes where schemaname='yqb'"
                " and indexname=?",
                { QStringLiteral("%.") + QLatin1StringView(ShortGrams) + QStringLiteral("(%"),
                  index.section(u'.', 1) }));
        const bool aside = before.next() && before.value(0).toBool();
        before.finish();
        if (aside)
            s.plain(QStringLiteral("ALTER INDEX %1 RENAME TO %2%3")
                        .arg(index, index.section(u'.', 1), RetiredEnding));
    }
}

// The service back end's indexes of the short searched columns' characters and pairs that the
// database lacks, with their function.
void createShortGramsIndexes(Session &s)
{
    for (const QString &statement : shortGramsStatements(s.presentIndexes(Database::Yqb)))
        s.plain(statement);
}

// The embedded back end's kept figures that the upgrade fills beside the tills before it takes
// the file's write lock (see fillingTriggers()); the step that keeps them lands what the tills
// added since, under the lock.
struct EmbeddedFill
{
    int version; // the step that keeps them
    const char *table; // the table whose rows they come from, and its key
    const char *key;
    std::function<void(Session &)> make; // the tables they go into, made empty
    std::function<QStringList()> triggers; // those that keep them from the step on
    std::function<QStringList()> between; // those that fill them from keys in (?, ?]
    const char *markTable = nullptr; // where a second fill of the table keeps its mark
    // How many times the work of a key's row the journal's takes: a range's write transaction
    // takes RangeRows over this many keys, so that each holds the tills about as long.
    int rowsPerKey = 1;

    // The table of the highest key whose rows the figures hold.
    QString mark() const
    {
        return markTable ? QString::fromLatin1(markTable)
                         : QLatin1StringView(table) + QStringLiteral("_fill");
    }
};

EmbeddedFill numberGramsFill(const Table &table, const char *key, const char *mark)
{
    return { 40,
             table.name,
             key,
             [&table](Session &s) {
                 s.plain(numberGramsTableStatement(table));
                 s.plain(QStringLiteral("delete from yqb.") + numberGramsTableName(table));
             },
             [&table] { return numberGramsTriggers(table); },
             [&table] { return QStringList { fillNumberGramsBetweenStatement(table) }; },
             mark,
             5 };
}

const std::vector<EmbeddedFill> &embeddedFills()
{
    static const Table &journal = *findTable(Database::Yqb, u"hy_caiwumx");
    static const Table &timings = *findTable(Database::Yqb, u"hy_jishi");
    static const Table &members = *findTable(Database::Yqb, u"hy_hy");
    static const std::vector<EmbeddedFill> fills {
        // The trigram index of the timings' numbers.
        { 22, "hy_jishi", "jsid",
          [](Session &s) {
              s.plain(searchIndexStatements(timings, Backend::Sqlite).first());
              s.plain(QStringLiteral("insert into yqb.%1(%1) values ('delete-all')")
                          .arg(searchTableName(timings)));
          },
          [] { return searchIndexStatements(timings, Backend::Sqlite).mid(1); },
          [] { return QStringList { fillSearchTableBetweenStatement(timings) }; },
          "hy_jishi_search_fill" },
        // The members' characters and pairs of characters of their names and addresses: a few
        // dozen rows for each member, 2,000 members in a fifth of a second or so at a million.
        { 32, "hy_hy", "hyid",
          [](Session &s) {
              s.plain(shortGramsTableStatement(members));
              s.plain(QStringLiteral("delete from yqb.") + shortGramsTableName(members));
          },
          [] { return shortGramsTriggers(members); },
          [] { return QStringList { fillShortGramsBetweenStatement(members) }; },
          nullptr, 10 },
        // The sets of the characters and pairs of the members' card and phone numbers and of
        // the timings' numbers: each row's are read, few written.
        numberGramsFill(members, "hyid", "hy_hy_numgrams_fill"),
        numberGramsFill(timings, "jsid", "hy_jishi_numgrams_fill"),
        // The timings' first and last key per day.
        { 27, "hy_jishi", "jsid",
          [](Session &s) {
              createModelTable(s, *findTable(Database::Yqb, u"hy_jishirq"));
              s.plain(QStringLiteral("delete from yqb.hy_jishirq"));
          },
          [] { return timingDaysStatements(Backend::Sqlite); },
          [] { return QStringList { fillTimingDaysBetweenStatement(Backend::Sqlite) }; } },
        // The journal's totals per kind.
        { 20, "hy_caiwumx", "cwmxid",
          [](Session &s) {
              createModelTable(s, *findTable(Database::Yqb, u"hy_caiwuhz"));
              s.plain(QStringLiteral("delete from yqb.hy_caiwuhz"));
          },
          [] { return kindTotalsTriggers(); },
          [] { return QStringList { fillKindTotalsBetweenStatement() }; }, "hy_caiwuhz_fill" },
        // The journal's totals per day and the trigram index of its operation numbers.
        { 24, "hy_caiwumx", "cwmxid",
          [](Session &s) {
              createModelTable(s, *findTable(Database::Yqb, u"hy_caiwurhz"));
              s.plain(QStringLiteral("delete from yqb.hy_caiwurhz"));
              s.plain(searchIndexStatements(journal, Backend::Sqlite).first());
              s.plain(QStringLiteral("insert into yqb.%1(%1) values ('delete-all')")
                          .arg(searchTableName(journal)));
          },
          [] {
              return dailyTotalsStatements(Backend::Sqlite)
                  + searchIndexStatements(journal, Backend::Sqlite).mid(1);
          },
          [] {
              return QStringList { fillDailyTotalsBetweenStatement(),
                                   fillSearchTableBetweenStatement(journal) };
          } },
    };
    return fills;
}

// The fill of a step, of the table named where the step fills more than one.
const EmbeddedFill &embeddedFill(int version, QLatin1StringView table = {})
{
    for (const EmbeddedFill &f : embeddedFills()) {
        if (f.version == version && (table.isEmpty() || table == QLatin1StringView(f.table)))
            return f;
    }
    Q_UNREACHABLE();
}

bool hasTable(Session &s, const QString &name)
{
    QSqlQuery q = s.exec(Sql("select count(*) from yqb.sqlite_master where type='table' and name=?",
                             { name }));
    const bool there = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return there;
}

// Whether the embedded back end's fill of a step began beside the tills and waits for the step.
bool fillBegunBeside(Session &s, int version, QLatin1StringView table = {})
{
    return s.backend() == Backend::Sqlite && hasTable(s, embeddedFill(version, table).mark());
}

// The name of a trigger its statement makes.
QString triggerName(const QString &statement)
{
    return statement.section(u' ', 5, 5); // CREATE TRIGGER IF NOT EXISTS <name>
}

// The triggers that keep a fill's figures while it fills them (another fill of the table keeps
// its own).
void dropFillingTriggers(Session &s, const EmbeddedFill &f)
{
    for (const QString &trigger : f.triggers())
        s.plain(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(trigger)
                + QLatin1StringView(FillingEnding));
}

// A statement that ends work which failed: its own failure (the connection gone with the work)
// tells nothing more.
void quietly(Session &s, const QString &statement)
{
    try {
        s.plain(statement);
    } catch (const DbError &) {
    }
}

// A write transaction of the embedded back end's work beside the tills that failed: it rolls
// back and leaves its part to the upgrade's lock, unless the file is held elsewhere, for which
// the upgrade would wait as long again.
void endBeside(Session &s, const DbError &e)
{
    quietly(s, QStringLiteral("ROLLBACK"));
    if (isHeldElsewhere(e))
        throw e;
}

// The service back end's work beside the tills that failed: `undo` ends what it began, and what
// it was to do falls to its step under the upgrade's lock. Always false, the work not done.
bool giveUpBeside(Session &s, const QString &undo, const char *what, const DbError &e)
{
    quietly(s, undo);
    qCInfo(lcDb).noquote() << what << "under the upgrade's lock:" << e.description();
    return false;
}

// What the operator reads of a fill while it runs: the rows it reads its figures from.
QString fillStage(const EmbeddedFill &f)
{
    const QLatin1StringView table(f.table);
    if (table == u"hy_hy")
        return QStringLiteral("整理会员资料");
    if (table == u"hy_jishi")
        return QStringLiteral("整理计时消费");
    return QStringLiteral("整理操作流水");
}

// A range of 20,000 rows takes about a tenth of a second on a workstation.
int RangeRows = 20000;
std::function<void(const QString &, qint64)> AfterRangeFilled;

// The figures filled beside the tills, a range of keys in each write transaction, with a pause
// after each in which the tills waiting for the file take their turn; the keys the tills add
// meanwhile are left to the step. Another set-up of the file that fills at the same time goes on
// from the mark this one left, and one that stops on the way is taken up from it by the next
// start. A failure leaves the rest to the step.
void fillBeside(Session &s, const EmbeddedFill &f)
{
    const QString mark = f.mark();
    const QString table = QLatin1StringView(f.table);
    const QString key = QLatin1StringView(f.key);
    const auto landed = [&] {
        if (s.version() < f.version)
            return false;
        s.plain(QStringLiteral("ROLLBACK"));
        return true;
    };
    try {
        s.plain(QStringLiteral("BEGIN IMMEDIATE"));
        if (landed())
            return;
        if (!hasTable(s, mark)) {
            f.make(s);
            dropFillingTriggers(s, f);
            for (const QString &trigger : f.triggers())
                s.plain(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(trigger));
            for (const QString &trigger : fillingTriggers(f.triggers(), key, mark, f.version))
                s.plain(trigger);
            s.plain(QStringLiteral("create table yqb.%1 (mark integer not null)").arg(mark));
            s.plain(QStringLiteral("insert into yqb.%1 (mark) select coalesce(min(%2),1)-1"
                                   " from yqb.%3")
                        .arg(mark, key, table));
        }
        s.plain(QStringLiteral("COMMIT"));
        const QString stage = fillStage(f);
        s.tell(stage);
        // The share of the keys filled, of all up to the last key then: a fill taken up again
        // after a stop goes on from what it had.
        qint64 first = -1;
        qint64 last = 0;
        for (;;) {
            s.plain(QStringLiteral("BEGIN IMMEDIATE"));
            if (landed())
                return;
            QSqlQuery q = s.exec(QStringLiteral("select mark from yqb.%1").arg(mark), {});
            const qint64 from = q.next() ? q.value(0).toLongLong() : 0;
            if (first < 0) {
                q = s.exec(QStringLiteral("select coalesce(min(%1),1)-1,coalesce(max(%1),0)"
                                          " from yqb.%2")
                               .arg(key, table),
                           {});
                first = q.next() ? q.value(0).toLongLong() : 0;
                last = q.value(1).toLongLong();
            }
            q = s.exec(QStringLiteral("select %1 from yqb.%2 where %1>? order by %1 limit 1"
                                      " offset ?")
                           .arg(key, table),
                       { from, std::max(1, RangeRows / f.rowsPerKey) - 1 });
            if (!q.next()) {
                s.plain(QStringLiteral("ROLLBACK"));
                return;
            }
            const qint64 to = q.value(0).toLongLong();
            q.finish();
            const auto started = std::chrono::steady_clock::now();
            for (const QString &statement : f.between())
                s.exec(statement, { from, to });
            s.exec(QStringLiteral("update yqb.%1 set mark=?").arg(mark), { to });
            s.plain(QStringLiteral("COMMIT"));
            if (last > first)
                s.tell(QStringLiteral("%1 %2%").arg(stage).arg(
                    std::clamp<qint64>((to - first) * 100 / (last - first), 0, 100)));
            if (AfterRangeFilled)
                AfterRangeFilled(mark, to);
            // As long as the range took, and long enough for a till's wait for the file, which
            // looks again every 10 ms at most, to look twice.
            std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(
                std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20)));
        }
    } catch (const DbError &e) {
        endBeside(s, e);
        qCInfo(lcDb).noquote() << "filled under the upgrade's lock instead:" << f.table
                               << e.description();
    }
}

// The columns of an index of the embedded file, joined by commas; empty where it has none.
QString embeddedIndexColumns(Session &s, const QString &name)
{
    QStringList columns;
    QSqlQuery q = s.exec(Sql("select name from pragma_index_info(?) order by seqno", { name }));
    while (q.next())
        columns << q.value(0).toString();
    q.finish();
    return columns.join(u',');
}

bool sameColumns(const QString &present, const Index &index)
{
    QStringList columns;
    for (const char *c : index.columns)
        columns << QString::fromLatin1(c).section(u' ', 0, 0); // without its order
    return present == columns.join(u',');
}

// The embedded back end's index of the model that stands under its name with other columns
// goes, so that the model's is made under the name (SQLite renames no index).
void dropChangedEmbeddedIndex(Session &s, const Table &table, std::size_t position)
{
    const QString name = indexName(table, position);
    const QString present = embeddedIndexColumns(s, name);
    if (!present.isEmpty() && !sameColumns(present, table.indexes[position]))
        s.plain(QStringLiteral("DROP INDEX IF EXISTS yqb.") + name);
}

// Before the lock, each index of the model the file lacks, or has with other columns, is made in
// a write transaction of its own, with a pause after it: the tills wait for one index at a time
// instead of for all of them and the rest of the upgrade together. One whose columns the file
// lacks yet, or that fails (values not unique yet), is left to its step.
void buildIndexesBesideEmbedded(Session &s)
{
    for (const Table &t : tables()) {
        QSet<QString> columns;
        QSqlQuery q = s.exec(
            Sql("select name from pragma_table_info(?)", { QString::fromLatin1(t.name) }));
        while (q.next())
            columns << q.value(0).toString();
        q.finish();
        for (std::size_t n = 0; n < t.indexes.size() && !columns.isEmpty(); ++n) {
            const Index &index = t.indexes[n];
            if (sameColumns(embeddedIndexColumns(s, indexName(t, n)), index)
                || !std::all_of(index.columns.begin(), index.columns.end(), [&](const char *c) {
                       return columns.contains(QString::fromLatin1(c).section(u' ', 0, 0));
                   }))
                continue;
            s.tell(QStringLiteral("建立索引"));
            try {
                s.plain(QStringLiteral("BEGIN IMMEDIATE"));
                dropChangedEmbeddedIndex(s, t, n);
                s.plain(indexStatement(t, n, Backend::Sqlite));
                s.plain(QStringLiteral("COMMIT"));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } catch (const DbError &e) {
                endBeside(s, e);
            }
        }
    }
}

// The step of an index of the model that takes other columns under its name: the embedded back
// end's goes first; the service back end's steps aside in createModelTable().
std::function<void(Session &)> indexWithOtherColumns(QStringView table, std::size_t position)
{
    return [table, position](Session &s) {
        const Table &t = *findTable(Database::Yqb, table);
        if (s.backend() == Backend::Sqlite)
            dropChangedEmbeddedIndex(s, t, position);
        createModelTable(s, t);
    };
}

// What the embedded back end's upgrade does beside the tills before it takes the file.
void fillBesideTheTills(Session &s, int stored)
{
    buildIndexesBesideEmbedded(s);
    for (const EmbeddedFill &f : embeddedFills()) {
        if (stored < f.version)
            fillBeside(s, f);
    }
}

// Under the upgrade's lock, the step of a fill begun beside the tills adds the rows above its
// mark and makes the triggers of its figures; false where there was no such fill.
bool finishFillBeside(Session &s, int version, QLatin1StringView table = {})
{
    if (!fillBegunBeside(s, version, table))
        return false;
    const EmbeddedFill &f = embeddedFill(version, table);
    const QString mark = f.mark();
    QSqlQuery q = s.exec(QStringLiteral("select mark from yqb.%1").arg(mark), {});
    const qint64 from = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    for (const QString &statement : f.between())
        s.exec(statement, { from, std::numeric_limits<qint64>::max() });
    dropFillingTriggers(s, f);
    for (const QString &trigger : f.triggers())
        s.plain(trigger);
    s.plain(QStringLiteral("DROP TABLE yqb.") + mark);
    return true;
}

// A fill begun beside the tills whose step an earlier version of the program landed in full
// leaves its mark and triggers, which fire no more: they go.
void dropLandedFills(Session &s, int stored)
{
    for (const EmbeddedFill &f : embeddedFills()) {
        if (stored >= f.version && hasTable(s, f.mark())) {
            dropFillingTriggers(s, f);
            s.plain(QStringLiteral("DROP TABLE yqb.") + f.mark());
        }
    }
}

const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> list {
        // The phone-bound state of an account.
        {2, [](Session &s) { s.plain(addColumnStatement(Database::Yonghu, u"yonghu", u"bangding", s.backend())); }},
        // What a recharge changed on the card, for its void.
        {3, [](Session &s) {
             s.plain(addColumnStatement(Database::Yqb, u"hy_caiwumx", u"jiudaoqi", s.backend()));
             s.plain(addColumnStatement(Database::Yqb, u"hy_caiwumx", u"yufuzeng", s.backend()));
         }},
        // The member list reads an account's members in key order from the first page on.
        {4, createMissingTables},
        // The goods list reads an account's goods in key order from the first page on.
        {5, createMissingTables},
        // An account's units once each; the unique index stands in for the plain one.
        {6, [](Session &s) {
             createMissingTables(s);
             s.plain(QStringLiteral("drop index if exists yqb.ix_hy_jldanwei_1"));
         }},
        {7, trimCardNumbers},
        {8, addBirthdayKeys},
        // Searches within card numbers, names and phones find their rows by trigram indexes.
        {9, createSearchIndexes},
        // A goods' movements are read in key order from the first page on.
        {10, createMissingTables},
        // The stock list's total reads the stock in goods order from indexes alone.
        {11, createMissingTables},
        // The points a sale earned, for its void.
        {12,
         [](Session &s) {
             addModelColumn(s, Database::Yqb, QStringLiteral("hy_caiwumx"), QStringLiteral("jifenzeng"));
         }},
        // An account's gifts once each; the unique index stands in for the plain one.
        {14, [](Session &s) {
             createMissingTables(s);
             s.plain(QStringLiteral("drop index if exists yqb.ix_hy_hyduihuan_1"));
         }},
        // The journal's totals over a period read the figures from the index of its times.
        // (On the service back end the index of the old columns steps aside for it, see
        // retireChangedIndexes().)
        {17,
         [](Session &s) {
             if (s.backend() == Backend::Sqlite)
                 s.plain(QStringLiteral("drop index if exists yqb.ix_hy_caiwumx_3"));
             createMissingTables(s);
         }},
        // A queued notice names its operation.
        {18,
         [](Session &s) {
             addModelColumn(s, Database::Duanxin, QStringLiteral("fslb"), QStringLiteral("bianhao"));
             createModelTables(s, Database::Duanxin);
         }},
        // The member reports' totals read the figures from an index of their own.
        {19, createMissingTables},
        // The journal's totals per kind, kept by triggers (filled beside the tills where the
        // upgrade could: on the embedded back end a range at a time, on the service back end from
        // the totals per day), and the first and last row of a kind found by an index.
        {20,
         [](Session &s) {
             createMissingTables(s);
             const bool filledBeside = finishFillBeside(s, 20);
             createRunningTotals(s, !filledBeside && !s.dailyTotalsFilledBeside);
             if (s.dailyTotalsFilledBeside)
                 sumKindTotalsFromTheDays(s);
         }},
        // The lists read their pages and searches from indexes: the timings in their order and
        // by member, a category's goods in key order (the index of categories gains the key),
        // goods by code, and trigram indexes of the members' addresses, identity and QQ
        // numbers, the timings' numbers and the goods' codes and names; on the service back end
        // the names and addresses by one and two characters too.
        {22,
         [](Session &s) {
             if (s.backend() == Backend::Sqlite) {
                 s.plain(QStringLiteral("drop index if exists yqb.ix_hy_shangpin_2"));
                 // The members' full-text table is made again with the columns searched since.
                 for (const char *trigger : { "ai", "ad", "au" })
                     s.plain(QStringLiteral("drop trigger if exists yqb.hy_hy_search_%1")
                                 .arg(QLatin1StringView(trigger)));
                 s.plain(QStringLiteral("drop table if exists yqb.hy_hy_search"));
             }
             createMissingTables(s);
             createSearchIndexes(s);
             finishFillBeside(s, 22);
         }},
        // A page of an account's journal reads its rows by an index of the account's keys, on
        // the embedded back end (the service back end's primary key is that index).
        {23, [](Session &s) { createModelTables(s, Database::Yqb); }},
        // The journal's operation numbers searched by a trigram index, and the figures of its
        // members' rows read from the index of members; its totals per day, kind, store and
        // operator, kept by triggers, and summed from the journal there already.
        {24,
         [](Session &s) {
             const Table &journal = *findTable(Database::Yqb, u"hy_caiwumx");
             // On the service back end the narrow index steps aside for the wide one
             // (retireChangedIndexes()).
             if (s.backend() == Backend::Sqlite)
                 dropChangedEmbeddedIndex(s, journal, 1); // the index of members
             createModelTable(s, journal);
             const bool filledBeside = finishFillBeside(s, 24);
             if (s.backend() == Backend::Sqlite) {
                 if (!filledBeside) {
                     for (const QString &statement :
                          searchIndexStatements(journal, Backend::Sqlite))
                         s.plain(statement);
                     s.plain(fillSearchTableStatement(journal));
                 }
             } else {
                 // Where the server lacks pg_trgm, the searches of members scan them already
                 // (version 9), and so do those of operation numbers.
                 const QString schema = trigramSchema(s);
                 if (!schema.isEmpty()) {
                     for (const QString &statement :
                          missingOnly(searchIndexStatements(journal, Backend::Postgres, schema),
                                      s.presentIndexes(Database::Yqb)))
                         s.plain(statement);
                 }
             }
             createModelTable(s, *findTable(Database::Yqb, u"hy_caiwurhz"));
             if (s.backend() == Backend::Postgres) {
                 // The journal stands still from here to the commit, and its triggers add to
                 // the totals from then on; on the embedded back end the set-up holds the file.
                 s.plain(QStringLiteral("LOCK TABLE yqb.hy_caiwumx IN SHARE ROW EXCLUSIVE MODE"));
             }
             for (const QString &statement : dailyTotalsStatements(s.backend()))
                 s.plain(statement);
             if (s.dailyTotalsFilledBeside) {
                 s.plain(addCaughtUpDailyTotalsStatement());
             } else if (!filledBeside) {
                 for (const QString &statement : fillDailyTotalsStatements(s.backend()))
                     s.plain(statement);
             }
             if (s.backend() == Backend::Postgres)
                 s.plain(QStringLiteral("DROP TABLE IF EXISTS yqb.") + QLatin1StringView(DailyTotalsCatchUp));
         }},
        // On the service back end a posting's update of a balance changes no indexed column, so
        // it stays on the row's page with room kept there, and writes no index; the grams of the
        // names and addresses take time in step with the text, by a function of a new name
        // whose indexes are made anew (an index made by the function before holds what it gave).
        {25,
         [](Session &s) {
             if (s.backend() != Backend::Postgres)
                 return;
             // Dropped here, the indexes would lock the members against every reader until the
             // upgrade commits; they step aside, and go after the commit with the function
             // before (dropRetiredIndexes()).
             putMemberIndexesAside(s);
             const Table &members = *findTable(Database::Yqb, u"hy_hy");
             // Pages written before get their room as their rows move on.
             s.plain(QStringLiteral("ALTER TABLE yqb.hy_hy SET (fillfactor=%1)")
                         .arg(members.fillfactor));
             createShortGramsIndexes(s);
         }},
        // The figures of members' rows of one store and operator from an index of them alone.
        {26, [](Session &s) { createModelTable(s, *findTable(Database::Yqb, u"hy_caiwumx")); }},
        // The first and last key of the timings that start on each day, kept by triggers, and
        // gathered from the timings there already.
        {27,
         [](Session &s) {
             createModelTable(s, *findTable(Database::Yqb, u"hy_jishirq"));
             const bool filledBeside = finishFillBeside(s, 27) || s.timingDaysFilledBeside;
             for (const QString &statement : timingDaysStatements(s.backend()))
                 s.plain(statement);
             if (!filledBeside) {
                 for (const QString &statement : fillTimingDaysStatements(s.backend()))
                     s.plain(statement);
             }
         }},
        // The service back end's functions that give a period's first and last key; the
        // triggers stay as they are.
        {29,
         [](Session &s) {
             for (const QString &statement : timingDaysStatements(s.backend()))
                 s.plain(statement);
         }},
        // On the service back end the member reports' totals per card type, kept as rows that
        // each change of a member adds, and summed from the members there already (which the
        // upgrade holds still).
        {31,
         [](Session &s) {
             for (const QString &statement : memberTotalsStatements(s.backend()))
                 s.plain(statement);
             for (const QString &statement : fillMemberTotalsStatements(s.backend()))
                 s.plain(statement);
         }},
        // On the embedded back end the index of the characters and pairs of the members' names
        // and addresses, which the service back end keeps in GIN indexes; filled beside the
        // tills where the upgrade could.
        {32,
         [](Session &s) {
             if (s.backend() != Backend::Sqlite)
                 return;
             const Table &members = *findTable(Database::Yqb, u"hy_hy");
             s.plain(shortGramsTableStatement(members));
             const bool filledBeside = finishFillBeside(s, 32);
             for (const QString &statement : shortGramsTriggers(members))
                 s.plain(statement);
             if (!filledBeside)
                 s.exec(fillShortGramsBetweenStatement(members),
                        { 0, std::numeric_limits<qint64>::max() });
         }},
        // On the service back end the members' card and phone numbers and the timings' numbers
        // are found by their characters and pairs too (made beside the tills as a rule, see
        // buildIndexesBeside()).
        {34,
         [](Session &s) {
             if (s.backend() == Backend::Postgres)
                 createShortGramsIndexes(s);
         }},
        // A store's and operator's journal rows in the order of their keys, from an index that
        // takes the place of the index of members (on the service back end that one steps aside,
        // see retireChangedIndexes()).
        {35, indexWithOtherColumns(u"hy_caiwumx", 1)},
        // On the embedded back end the timings of a unit by their keys.
        {37,
         [](Session &s) {
             if (s.backend() == Backend::Sqlite)
                 createModelTable(s, *findTable(Database::Yqb, u"hy_jishi"));
         }},
        // On the service back end the function of the characters and pairs replaced in place by
        // one that gives each text the same grams at less cost: the indexes stay as they are.
        {38,
         [](Session &s) {
             if (s.backend() == Backend::Postgres)
                 s.plain(shortGramsFunctionStatement());
         }},
        // On the service back end the timings of a unit too (made beside the tills as a rule,
        // see buildIndexesBeside()).
        {39,
         [](Session &s) {
             if (s.backend() == Backend::Postgres)
                 createModelTable(s, *findTable(Database::Yqb, u"hy_jishi"));
         }},
        // On the embedded back end the sets of the characters and pairs that the members' card
        // and phone numbers and the timings' numbers hold, filled beside the tills where the
        // upgrade could.
        {40,
         [](Session &s) {
             if (s.backend() != Backend::Sqlite)
                 return;
             for (const Table &t : tables()) {
                 if (t.serviceShortSearched.empty())
                     continue;
                 s.plain(numberGramsTableStatement(t));
                 const bool filledBeside = finishFillBeside(s, 40, QLatin1StringView(t.name));
                 for (const QString &statement : numberGramsTriggers(t))
                     s.plain(statement);
                 if (!filledBeside)
                     s.exec(fillNumberGramsBetweenStatement(t),
                            { 0, std::numeric_limits<qint64>::max() });
             }
         }},
        // On the service back end the set of the characters of the members' names (made beside
        // the tills as a rule, see fillNameCharsBeside()).
        {41,
         [](Session &s) {
             if (s.backend() != Backend::Postgres || s.nameCharsFilledBeside)
                 return;
             createNameChars(s);
             s.exec(fillNameCharsBetweenStatement(), { 0, std::numeric_limits<qint64>::max() });
         }},
        // The timings' index of the list's order holds each one's member too, which a search by
        // member tests before it reads the timing (made beside the tills as a rule, see
        // buildIndexesBesideEmbedded() and buildIndexesBeside()).
        {42, indexWithOtherColumns(u"hy_jishi", 3)},
    };
    return list;
}

// The service's tills go on posting while a workstation of a new version upgrades the database,
// and the upgrade takes its locks in their order. Before its first change it locks the members'
// table EXCLUSIVE, which every posting on a card meets at its first step (the row lock on its
// member): such a posting is through or waits there holding nothing, so none of them holds the
// journal against the index and triggers the steps add to it next. Readers, and a void that holds
// its journal row while it waits for its member, do not stand in the way. Locked one by one as the
// steps come to them, a table the upgrade held while it waited for another, which a till held
// while it waited for the first, made the server end one of the two.
void lockTheMembers(Session &s)
{
    s.plain(QStringLiteral("LOCK TABLE yqb.hy_hy IN EXCLUSIVE MODE"));
}

// After the upgrade's commit, an index that stepped aside goes once no till holds its table:
// waiting on, it would hold every till that comes after, so it waits a moment at most, and a
// set-up or start that finds the table held leaves the index to the next one.
void dropRetiredIndexes(Session &s)
{
    if (s.backend() != Backend::Postgres)
        return;
    QStringList retired;
    for (Database d : allDatabases()) {
        QSqlQuery present = s.exec(
            Sql("select indexname from pg_indexes where schemaname=?", { databaseName(d) }));
        while (present.next()) {
            const QString name = present.value(0).toString();
            if (name.contains(RetiredEnding) || name == EarlierRetiredJournalIndex)
                retired << databaseName(d) + u'.' + name;
        }
    }
    for (const QString &index : std::as_const(retired)) {
        try {
            s.plain(QStringLiteral("BEGIN"));
            s.plain(QStringLiteral("SET LOCAL lock_timeout = '200ms'"));
            s.plain(QStringLiteral("DROP INDEX IF EXISTS ") + index);
            s.plain(QStringLiteral("COMMIT"));
        } catch (const DbError &) {
            quietly(s, QStringLiteral("ROLLBACK"));
            qCInfo(lcDb) << "the retired index" << index << "stays until the next start";
        }
    }
    // The grams function before goes once no index uses it any more.
    QSqlQuery before = s.exec(
        Sql("select to_regprocedure(?) is not null and not exists (select 1 from pg_indexes"
            " where schemaname='yqb' and indexdef like ?)",
            { QStringLiteral("yqb.%1(text)").arg(QLatin1StringView(RetiredShortGrams)),
              QStringLiteral("%.") + QLatin1StringView(RetiredShortGrams) + QStringLiteral("(%") }));
    const bool unused = before.next() && before.value(0).toBool();
    before.finish();
    if (!unused)
        return;
    // A workstation's login that does not own the function (the administrator's set-up made it)
    // starts all the same: the function goes at a start of its owner's.
    try {
        s.plain(QStringLiteral("DROP FUNCTION IF EXISTS yqb.") + QLatin1StringView(RetiredShortGrams)
                + QStringLiteral("(text)"));
    } catch (const DbError &e) {
        qCInfo(lcDb).noquote() << "the retired grams function stays until its owner starts:"
                               << e.description();
    }
}

// The statement of an index of the service back end made beside the tills: it reads the table
// without locking it against them, waiting for the postings open at its start to end.
QString concurrently(QString statement)
{
    Q_ASSERT(statement.contains(u"INDEX IF NOT EXISTS "));
    return statement.replace(QStringLiteral("INDEX IF NOT EXISTS "),
                             QStringLiteral("INDEX CONCURRENTLY IF NOT EXISTS "));
}

// An index made beside the tills. One that fails (another set-up's change, a value that is
// not unique yet) is made again under the upgrade's lock, by its step, after what the step
// puts right first; the unusable one such a build leaves goes.
void buildBeside(Session &s, const QString &statement)
{
    try {
        s.plain(concurrently(statement));
    } catch (const DbError &e) {
        qCInfo(lcDb).noquote() << "made under the upgrade's lock instead:" << statement << "|"
                               << e.description();
        try {
            for (Database d : allDatabases())
                dropUnfinishedIndexes(s, d, true);
        } catch (const DbError &) {
        }
    }
}

// Before the upgrade takes its locks, the service back end's indexes of today's model that the
// database lacks, and whose columns are there already, are made beside the tills, which go on
// posting meanwhile, so that the steps find them made: the lock is held for what only it
// allows. An index whose columns the model changed steps aside for the new one first.
void buildIndexesBeside(Session &s)
{
    const QSet<QString> columns = s.presentColumns();
    const auto hasColumns = [&](const Table &t, const std::vector<const char *> &wanted) {
        for (const char *c : wanted) {
            if (!columns.contains(databaseName(t.database) + u'.' + QLatin1StringView(t.name) + u'.'
                                  + QString::fromLatin1(c).section(u' ', 0, 0)))
                return false;
        }
        return true;
    };
    QStringList statements;
    for (Database d : allDatabases()) {
        dropUnfinishedIndexes(s, d, true);
        const QHash<QString, QString> shapes = s.indexShapes(d);
        for (const Table &t : tables()) {
            if (t.database != d)
                continue;
            std::vector<const char *> searched = t.searched;
            for (const char *c : t.shortSearchedOnService())
                searched.push_back(c);
            if (!hasColumns(t, searched))
                continue;
            retireChangedIndexes(s, t, shapes);
            for (std::size_t n = 0; n < t.indexes.size(); ++n) {
                const Index &index = t.indexes[n];
                if (!index.embeddedOnly && shapes.value(indexName(t, n)) != shapeOf(index)
                    && hasColumns(t, index.columns))
                    statements << indexStatement(t, n, Backend::Postgres);
            }
        }
        if (d != Database::Yqb)
            continue;
        // The grams indexes made by the function before step aside here, so that the new
        // function's are made beside the tills too.
        putMemberIndexesAside(s);
        const QSet<QString> present = s.presentIndexes(d);
        const QString trigrams = trigramSchema(s);
        if (!trigrams.isEmpty())
            statements << missingOnly(searchIndexStatements(d, Backend::Postgres, trigrams),
                                      present);
        // The function of the characters and pairs first, where no index uses it yet.
        const QStringList grams = shortGramsStatements(present);
        if (!grams.isEmpty()) {
            QSqlQuery function = s.exec(
                Sql("select to_regprocedure(?) is null",
                    { QStringLiteral("yqb.%1(text)").arg(QLatin1StringView(ShortGrams)) }));
            if (function.next() && function.value(0).toBool())
                s.plain(grams.first());
            function.finish();
            statements << grams.mid(1);
        }
    }
    for (const QString &statement : std::as_const(statements))
        buildBeside(s, statement);
}

// The journal's totals per day summed beside the tills before the upgrade's lock. A second
// connection locks the journal against writers a moment, points its triggers at a table of
// changes and hands its view of the journal over to this connection, which sums the journal as
// it stood then while the tills go on posting, voiding and deleting: under the lock the
// upgrade adds what they changed to the sums (the step that keeps the totals). A failure on the
// way leaves the whole fill to the step.
bool fillDailyTotalsBeside(Session &s)
{
    try {
        createModelTable(s, *findTable(Database::Yqb, u"hy_caiwurhz"));
        const QStringList catchUp = dailyTotalsCatchUpStatements();
        s.plain(catchUp.first());
        Session begin(s.config());
        begin.plain(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        // Held up longer, the tills waiting behind the lock would wait too long: the step fills.
        begin.plain(QStringLiteral("SET LOCAL lock_timeout = '500ms'"));
        begin.plain(QStringLiteral("LOCK TABLE yqb.hy_caiwumx IN SHARE ROW EXCLUSIVE MODE"));
        begin.plain(QStringLiteral("delete from yqb.") + QLatin1StringView(DailyTotalsCatchUp));
        for (const QString &statement : catchUp.mid(1))
            begin.plain(statement);
        QSqlQuery exported = begin.exec(Sql("select pg_export_snapshot()"));
        const QString snapshot = exported.next() ? exported.value(0).toString() : QString();
        exported.finish();
        // The server's own name of a view, which SET TRANSACTION takes as text alone.
        static const QRegularExpression serverName(QStringLiteral("^[0-9A-F]+-[0-9A-F]+-[0-9]+$"));
        if (!serverName.match(snapshot).hasMatch())
            throw DbError(QStringLiteral("unexpected snapshot name"));
        s.plain(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        s.plain(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(snapshot));
        begin.plain(QStringLiteral("COMMIT"));
        for (const QString &statement : fillDailyTotalsStatements(Backend::Postgres))
            s.plain(statement);
        s.plain(QStringLiteral("COMMIT"));
        return true;
    } catch (const DbError &e) {
        return giveUpBeside(s, QStringLiteral("ROLLBACK"),
                            "the journal's totals per day are summed", e);
    }
}

// The statement run over the keys of the table of yqb, RangeRows of them at a time, with the
// range's bounds (?, ?].
void fillInRanges(Session &s, QStringView table, QStringView key, const QString &statement)
{
    QSqlQuery first
        = s.exec(QStringLiteral("select coalesce(min(%1),1)-1 from yqb.%2").arg(key, table), {});
    qint64 from = first.next() ? first.value(0).toLongLong() : 0;
    first.finish();
    for (;;) {
        QSqlQuery next
            = s.exec(QStringLiteral("select %1 from yqb.%2 where %1>? order by %1 limit 1 offset ?")
                         .arg(key, table),
                     { from, RangeRows - 1 });
        const qint64 to
            = next.next() ? next.value(0).toLongLong() : std::numeric_limits<qint64>::max();
        next.finish();
        s.exec(statement, { from, to });
        if (AfterRangeFilled)
            AfterRangeFilled(table.toString(), to);
        if (to == std::numeric_limits<qint64>::max())
            return;
        from = to;
    }
}

// The timings' first and last key per day gathered beside the tills before the upgrade's lock:
// their triggers first, which widen a day's keys as the tills start timings from then on, then
// the timings there already, a range of keys in each statement. A day's keys widened twice are
// no worse, so whatever the tills do meanwhile the keys enclose each day's timings. A failure
// on the way leaves the whole to the step.
bool fillTimingDaysBeside(Session &s)
{
    try {
        // A till that holds the timings would hold every till behind the triggers' lock.
        s.plain(QStringLiteral("SET lock_timeout = '500ms'"));
        createModelTable(s, *findTable(Database::Yqb, u"hy_jishirq"));
        for (const QString &statement : timingDaysStatements(Backend::Postgres))
            s.plain(statement);
        s.plain(QStringLiteral("RESET lock_timeout"));
        fillInRanges(s, u"hy_jishi", u"jsid", fillTimingDaysBetweenStatement(Backend::Postgres));
        return true;
    } catch (const DbError &e) {
        return giveUpBeside(s, QStringLiteral("RESET lock_timeout"),
                            "the timings' keys per day are gathered", e);
    }
}

// The set of the characters of the members' names made beside the tills before the upgrade's
// lock, as the timings' keys per day are: its triggers first, then the members there already, a
// range of keys in each statement, each member held against a change of its name meanwhile.
bool fillNameCharsBeside(Session &s)
{
    try {
        s.plain(QStringLiteral("SET lock_timeout = '500ms'"));
        createNameChars(s);
        s.plain(QStringLiteral("RESET lock_timeout"));
        fillInRanges(s, u"hy_hy", u"hyid", fillNameCharsBetweenStatement());
        // Its pages marked as seen by every transaction, so that its index is read alone from the
        // start, and its figures there for the planner.
        s.plain(QStringLiteral("VACUUM (ANALYZE) yqb.") + QLatin1StringView(NameChars));
        return true;
    } catch (const DbError &e) {
        return giveUpBeside(s, QStringLiteral("RESET lock_timeout"),
                            "the characters of the members' names are gathered", e);
    }
}

// What the service back end's upgrade does beside the tills before it takes its lock.
void prepareBesideTheTills(Session &s, int stored)
{
    buildIndexesBeside(s);
    if (stored < 24)
        s.dailyTotalsFilledBeside = fillDailyTotalsBeside(s);
    if (stored < 27)
        s.timingDaysFilledBeside = fillTimingDaysBeside(s);
    if (stored < 41)
        s.nameCharsFilledBeside = fillNameCharsBeside(s);
}

void createOrUpgradeLocked(Session &s)
{
    const bool pg = s.backend() == Backend::Postgres;
    s.tell(QStringLiteral("完成升级"));
    s.plain(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (pg) {
            for (Database d : allDatabases())
                s.plain(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + databaseName(d));
        }
        const int stored = s.version();
        if (!pg)
            dropLandedFills(s, stored);
        if (stored == 0) {
            for (Database d : allDatabases())
                createModelTables(s, d);
            createSearchIndexes(s);
            createShortGramsTables(s);
            if (pg)
                createNameChars(s);
            createRunningTotals(s, false);
            for (const QString &statement : timingDaysStatements(s.backend()))
                s.plain(statement);
            for (const QString &statement : memberTotalsStatements(s.backend()))
                s.plain(statement);
            insertInitialData(s);
            s.exec(Sql("insert into yqb.schema_version (version) values (?)", {schemaVersion()}));
        } else if (stored > schemaVersion()) {
            throw DbError(QStringLiteral("数据库版本 %1 高于本程序支持的版本 %2")
                              .arg(stored)
                              .arg(schemaVersion()));
        } else {
            if (pg && stored < schemaVersion())
                lockTheMembers(s);
            for (const Migration &m : migrations()) {
                if (m.version > stored)
                    m.apply(s);
            }
            if (stored < schemaVersion())
                s.exec(Sql("update yqb.schema_version set version=?", {schemaVersion()}));
        }
        s.plain(QStringLiteral("COMMIT"));
    } catch (...) {
        quietly(s, QStringLiteral("ROLLBACK"));
        throw;
    }
}

void createOrUpgrade(Session &s)
{
    s.dailyTotalsFilledBeside = false;
    s.timingDaysFilledBeside = false;
    s.nameCharsFilledBeside = false;
    if (s.backend() != Backend::Postgres) {
        // Readers never wait for a writer, and a writer waits (busy time-out) for another.
        s.plain(QStringLiteral("PRAGMA journal_mode=WAL"));
        // An index the upgrade makes holds every till for as long as its sort takes: the sorter's
        // own threads took about a quarter off an index of 1,000,000 journal rows.
        s.plain(QStringLiteral("PRAGMA threads=4"));
        const int stored = s.version();
        if (stored > 0 && stored < schemaVersion())
            fillBesideTheTills(s, stored);
        createOrUpgradeLocked(s);
        return;
    }
    // Two set-ups of one service at once take turns, with what they do beside the tills.
    s.plain(QStringLiteral("select pg_advisory_lock(20070001)"));
    try {
        const int stored = s.version();
        if (stored > 0 && stored < schemaVersion())
            prepareBesideTheTills(s, stored);
        createOrUpgradeLocked(s);
    } catch (...) {
        quietly(s, QStringLiteral("select pg_advisory_unlock(20070001)"));
        throw;
    }
    s.plain(QStringLiteral("select pg_advisory_unlock(20070001)"));
}

} // namespace

bool ensureDatabase(const DbConfig &config, FileCheck check, std::chrono::milliseconds busyWait,
                    const UpgradeProgress &progress)
{
    if (config.backend == Backend::Sqlite) {
        if (!QDir().mkpath(config.folder))
            throw DbError(QStringLiteral("无法创建数据文件夹 %1").arg(config.folder));
        OldLayout old(config);
        if (old.present()) {
            // The program and the stand-in service may start together: one merges.
            QLockFile lock(config.folder + QStringLiteral("/yqb.merge.lock"));
            lock.lock();
            OldLayout again(config);
            if (again.present())
                again.merge();
        }
    }
    Session s(config, busyWait);
    s.progress = progress;
    // An upgrade writes into the file before the check beside the start could answer: a new
    // version's first start reads the file through before it, so that a damaged file gets no byte.
    if (check == FileCheck::None && config.backend == Backend::Sqlite) {
        const int stored = s.version();
        if (stored > 0 && stored < schemaVersion())
            check = FileCheck::Quick;
    }
    if (check == FileCheck::Quick) {
        s.tell(QStringLiteral("检查数据文件"));
        s.quickCheck();
    }
    // An upgrade beside open tills that the server ends to break a deadlock runs again whole.
    for (int attempt = 1;; ++attempt) {
        try {
            createOrUpgrade(s);
            dropRetiredIndexes(s);
            return check == FileCheck::Quick;
        } catch (const DbError &e) {
            if (!runAgainAfter(e, attempt))
                throw;
        }
    }
}

bool embeddedUpgradeDue(const DbConfig &config, std::chrono::milliseconds busyWait)
{
    // The older layout is merged first, and a file not made yet is made, as ensureDatabase() does.
    if (config.backend != Backend::Sqlite || !QFileInfo::exists(config.embeddedFile())
        || OldLayout(config).present())
        return false;
    Session s(config, busyWait);
    const int stored = s.version();
    return stored > 0 && stored < schemaVersion();
}

void setRowsFilledAtOnce(int rows)
{
    RangeRows = std::max(1, rows);
}

void setAfterRangeFilled(std::function<void(const QString &mark, qint64 to)> call)
{
    AfterRangeFilled = std::move(call);
}

void dropRetiredIndexes(const DbConfig &config)
{
    if (config.backend != Backend::Postgres)
        return;
    Session s(config);
    dropRetiredIndexes(s);
}

int storedSchemaVersion(const DbConfig &config)
{
    Session s(config);
    return s.version();
}

// The version a database stands at once every step has run: a step added to the list is run on
// the next start of every database the program opens, and only then.
int schemaVersion()
{
    return migrations().back().version;
}

} // namespace tavelro::db
