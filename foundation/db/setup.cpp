#include "setup.h"
#include "dberror.h"
#include "initialdata.h"
#include "model.h"
#include "sql.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db {

namespace {

// The program version that the initial data publishes as current, so a single shop's version
// check finds nothing newer.
constexpr int ProgramVersion = 2007;

// A schema change: brings a database from version - 1 to version.
struct Migration
{
    int version;
    std::function<void(class Session &)> apply;
};


// A set-up connection: may create the embedded files, runs statements and fails loudly.
class Session
{
public:
    explicit Session(const DbConfig &config) : m_config(config)
    {
        static int counter = 0;
        m_name = QStringLiteral("tavelro-setup-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(
            config.backend == Backend::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
            m_name);
        if (config.backend == Backend::Postgres) {
            config.applyTo(db, QStringLiteral("tavelro-setup"));
        } else {
            if (!QDir().mkpath(config.folder))
                throw DbError(QStringLiteral("无法创建数据文件夹 %1").arg(config.folder));
            // All four files attached under their own names, so set-up statements qualify every
            // table the same way on both back ends.
            db.setDatabaseName(QStringLiteral(":memory:"));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        }
        if (!db.open())
            throw DbError(db.lastError().text() + u' ' + config.describe());
        if (config.backend == Backend::Postgres)
            plain(QStringLiteral("SET client_min_messages TO warning"));
        if (config.backend == Backend::Sqlite) {
            for (Database d : allDatabases()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + databaseName(d));
                q.addBindValue(config.fileOf(databaseName(d)));
                if (!q.exec())
                    throw DbError(q.lastError().text() + u' ' + config.fileOf(databaseName(d)));
            }
        }
    }

    ~Session()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    Backend backend() const { return m_config.backend; }

    void plain(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(text))
            throw DbError(q.lastError().text(), q.lastError().nativeErrorCode(), text);
    }

    QSqlQuery exec(const Sql &sql)
    {
        const Sql::Rendered r = sql.render(m_config.backend);
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(r.text);
        for (const QVariant &v : r.values)
            q.addBindValue(v);
        if (!q.exec())
            throw DbError(q.lastError().text(), q.lastError().nativeErrorCode(), r.text);
        return q;
    }

    // The stored version, 0 when the version table does not exist yet.
    int version()
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        const QString probe = m_config.backend == Backend::Postgres
            ? QStringLiteral("select to_regclass('yqb.schema_version') is not null")
            : QStringLiteral("select count(*) from yqb.sqlite_master where name='schema_version'");
        if (!q.exec(probe) || !q.next())
            throw DbError(q.lastError().text());
        if (!q.value(0).toBool())
            return 0;
        if (!q.exec(QStringLiteral("select max(version) from yqb.schema_version")) || !q.next())
            throw DbError(q.lastError().text());
        return q.value(0).toInt();
    }

private:
    DbConfig m_config;
    QString m_name;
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

const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> list {
        // The phone-bound state of an account.
        {2, [](Session &s) { s.plain(addColumnStatement(Database::Yonghu, u"yonghu", u"bangding", s.backend())); }},
    };
    return list;
}

void createOrUpgrade(Session &s)
{
    const bool pg = s.backend() == Backend::Postgres;
    if (!pg) {
        // Readers never wait for a writer, and a writer waits (busy time-out) for another.
        for (Database d : allDatabases())
            s.plain(QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(databaseName(d)));
    }
    s.plain(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (pg) {
            // Two set-ups of one service at once take turns.
            s.plain(QStringLiteral("select pg_advisory_xact_lock(20070001)"));
            for (Database d : allDatabases())
                s.plain(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + databaseName(d));
        }
        const int stored = s.version();
        if (stored == 0) {
            for (Database d : allDatabases()) {
                for (const QString &statement : createStatements(d, s.backend()))
                    s.plain(statement);
            }
            insertInitialData(s);
            s.exec(Sql("insert into yqb.schema_version (version) values (?)", {schemaVersion()}));
        } else if (stored > schemaVersion()) {
            throw DbError(QStringLiteral("数据库版本 %1 高于本程序支持的版本 %2")
                              .arg(stored)
                              .arg(schemaVersion()));
        } else {
            for (const Migration &m : migrations()) {
                if (m.version > stored)
                    m.apply(s);
            }
            if (stored < schemaVersion())
                s.exec(Sql("update yqb.schema_version set version=?", {schemaVersion()}));
        }
        s.plain(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            s.plain(QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
        }
        throw;
    }
}

} // namespace

void ensureDatabase(const DbConfig &config)
{
    Session s(config);
    createOrUpgrade(s);
}

int storedSchemaVersion(const DbConfig &config)
{
    Session s(config);
    return s.version();
}

} // namespace tavelro::db
