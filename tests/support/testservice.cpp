#include "testservice.h"

#include "subsystems/subsystems.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/initialdata.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <exception>

namespace tavelro::test {

namespace {

    // An exception that escapes a test function ends this QtTest's run: it counts a failure without
    // the exception's text and rethrows, and the process aborts. The run then still fails, but says
    // what the database said, and ends as a failed test rather than a crash.
    const bool escapedExceptionsAreNamed = [] {
        std::set_terminate([] {
            try {
                if (const std::exception_ptr escaped = std::current_exception())
                    std::rethrow_exception(escaped);
                std::fputs("FAIL!  : terminated without an exception\n", stderr);
            } catch (const db::DbError &e) {
                std::fprintf(stderr, "FAIL!  : a database error escaped the test: %s%s%s\n",
                             qPrintable(e.description()),
                             e.statement().isEmpty() ? "" : " in: ", qPrintable(e.statement()));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "FAIL!  : an exception escaped the test: %s\n", e.what());
            } catch (...) {
                std::fputs("FAIL!  : an exception of unknown type escaped the test\n", stderr);
            }
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(1);
        });
        return true;
    }();

    QString adminUrl()
    {
        return qEnvironmentVariable("TAVELRO_TEST_PG");
}

// The server's maintenance database, over one connection kept for the run (creating and dropping
// test databases cannot run inside the databases themselves).
QSqlDatabase serverConnection()
{
    const QString name = QStringLiteral("tavelro-test-admin");
    QSqlDatabase db = QSqlDatabase::contains(name)
        ? QSqlDatabase::database(name)
        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isOpen()) {
        const QUrl url(adminUrl());
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1).isEmpty() ? QStringLiteral("postgres") : url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setConnectOptions(QStringLiteral("connect_timeout=8"));
        if (!db.open())
            throw db::DbError(db.lastError().text());
        QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
    }
    return db;
}


// What the set-up writes from code, in the order it writes it: a service database made from a
// template named after this is the one the set-up would make.
QString schemaFingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&](const QString &text) { hash.addData(text.toUtf8() + '\0'); };
    add(QString::number(db::schemaVersion()));
    for (db::Database d : db::allDatabases()) {
        for (const QString &statement : db::createStatements(d, db::Backend::Postgres))
            add(statement);
        for (const QString &statement : db::searchIndexStatements(d, db::Backend::Postgres))
            add(statement);
        for (const QString &statement : db::runningTotalsStatements(d, db::Backend::Postgres))
            add(statement);
    }
    for (const QString &statement : db::timingDaysStatements(db::Backend::Postgres))
        add(statement);
    for (const QString &statement : db::memberTotalsStatements(db::Backend::Postgres))
        add(statement);
    add(db::defaultUnits().join(u'\n'));
    for (const db::TemplateDefault &t : db::defaultTemplates())
        add(t.ming + u'\n' + t.neirong + u'\n' + t.luokuan);
    for (const db::RightDefault &r : db::defaultRights())
        add(r.ming + u'=' + QString::number(r.quan));
    for (const db::OptionDefault &o : db::defaultOptions())
        add(o.lei + u'\n' + o.ming + u'=' + QString::number(o.canshu));
    const db::ReceiptDefault r = db::defaultReceipt();
    add(r.ziti1 + u'\n' + r.ziti2 + u'\n' + QString::number(r.daxiao1) + u'\n'
        + QString::number(r.daxiao2) + u'\n' + r.beizhu);
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString serverUrl(const QString &database)
{
    QUrl url(adminUrl());
    url.setPath(u'/' + database);
    return url.toString();
}

// The database every service database of this run is copied from: the schema and the initial
// data, made once by whichever test process comes first and kept on the server for later runs of
// the same schema (a copy takes a fraction of the time the set-up's statements take). A schema of
// its own gets a template of its own, so test runs of different versions share a server.
QString templateDatabase()
{
    static const QString name
        = QStringLiteral("tavelro_tpl_v%1_%2").arg(db::schemaVersion()).arg(schemaFingerprint());
    static bool ready = false;
    if (ready)
        return name;
    onServer(QStringLiteral("select pg_advisory_lock(20070002)"));
    try {
        if (!onServer(QStringLiteral("select 1 from pg_database where datname=?"), { name })) {
            // Made under another name and renamed when complete: a run cut off half-way leaves
            // no template that lacks a part.
            const QString building
                = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
            onServer(QStringLiteral("drop database if exists %1 with (force)").arg(building));
            onServer(QStringLiteral("create database %1").arg(building));
            db::ensureDatabase(db::DbConfig::fromSetting(serverUrl(building)));
            onServer(QStringLiteral("alter database %1 rename to %2").arg(building, name));
        }
    } catch (...) {
        onServer(QStringLiteral("select pg_advisory_unlock(20070002)"));
        throw;
    }
    onServer(QStringLiteral("select pg_advisory_unlock(20070002)"));
    ready = true;
    return name;
}

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk::encode(text), QCryptographicHash::Md5).toHex());
}

qint64 insertAccount(db::Connection &c, const QString &userName, const QString &phone)
{
    const qint64 id = c.Insert(QStringLiteral("yonghu.yonghu"),
                               {{"yonghu", userName},
                                {"mima", md5Hex(QStringLiteral("123456"))},
                                {"ming", QStringLiteral("测试店")},
                                {"dianhua", phone},
                                {"shenhe", 0},
                                {"dxzt", 1},
                                {"dxgl", 0}});
    c.Insert(QStringLiteral("duanxin.cangku"), {{"yhid", id}, {"shu", 10}});
    c.Insert(QStringLiteral("duanxin.mingxi"), {{"yhid", id}, {"lei", QStringLiteral("购买")}, {"shu", 10}});
    // The account's copies of the defaults, as every start provides them.
    c.ExecuteSql(db::Sql("insert into hy_jldanwei (userid,danwei) select ?,danwei from yqb_chushi.jldanwei", {id}));
    c.ExecuteSql(db::Sql("insert into hy_dxmoban (userid,ming,neirong,luokuan,xt) "
                         "select ?,ming,neirong,luokuan,xt from yqb_chushi.dxmoban", {id}));
    c.ExecuteSql(db::Sql("insert into hy_quan (userid,ming,quan) select ?,ming,quan from yqb_chushi.quan", {id}));
    c.ExecuteSql(db::Sql("insert into hy_shezhi (userid,lei,ming,canshu) "
                         "select ?,lei,ming,canshu from yqb_chushi.shezhi", {id}));
    c.ExecuteSql(db::Sql("insert into hy_xiaopiao (userid,ziti1,ziti2,daxiao1,daxiao2,beizhu) "
                         "select ?,ziti1,ziti2,daxiao1,daxiao2,beizhu from yqb_chushi.xiaopiao", {id}));
    c.Insert(QStringLiteral("hy_hylei"), {{"userid", id}, {"ming", QStringLiteral("云签本")}});
    return id;
}

// Where the services' folders go: the embedded file syncs every commit to the disk, which a
// machine busy with other writers makes the larger part of a posting test's time, so a folder in
// memory where the machine has one with room (the service back end's test server does not sync
// either); the temporary folder otherwise.
QString serviceFolderTemplate()
{
    static const QString pattern = [] {
        const QString memory = QStringLiteral("/dev/shm");
        const QStorageInfo room(memory);
        const bool usable = QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
            && room.isValid() && room.bytesAvailable() > (qint64(1) << 30);
        return (usable ? memory : QDir::tempPath()) + QStringLiteral("/tavelro-test-XXXXXX");
    }();
    return pattern;
}

// The embedded file every service of this process is copied from: the schema and the initial
// data, made once (a copy takes a fraction of the time the set-up's statements take, and the
// slowest tests build a service for every case). Removed when the process ends.
QString embeddedTemplate()
{
    static QTemporaryDir dir(serviceFolderTemplate());
    static const QString file = [] {
        db::DbConfig config;
        config.backend = db::Backend::Sqlite;
        config.folder = dir.path();
        db::ensureDatabase(config);
        return config.embeddedFile();
    }();
    return file;
}

// A copy of the embedded template where the setting's file will be; ensureDatabase() then finds
// it current. The write-ahead log goes along if the set-up left one.
void copyEmbeddedTemplate()
{
    const QString from = embeddedTemplate();
    const db::DbConfig config = db::DbConfig::current();
    if (!QDir().mkpath(config.folder))
        throw db::DbError(QStringLiteral("cannot make %1").arg(config.folder));
    for (const QString &suffix : { QString(), QStringLiteral("-wal") }) {
        if (QFileInfo::exists(from + suffix)
            && !QFile::copy(from + suffix, config.embeddedFile() + suffix))
            throw db::DbError(QStringLiteral("cannot copy the template to %1").arg(config.folder));
    }
}

} // namespace

bool onServer(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(serverConnection());
    const bool ok = values.isEmpty() ? q.exec(statement) : q.prepare(statement) && [&] {
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }();
    if (!ok)
        throw db::DbError(q.lastError().text(), {}, statement);
    return q.next();
}

QString backBeforeTheNumbersSets(db::Connection &conn)
{
    for (const char *statement :
         { "drop table if exists hy_hy_numgrams", "drop table if exists hy_jishi_numgrams",
           "drop trigger if exists hy_hy_numgrams_ai", "drop trigger if exists hy_hy_numgrams_au",
           "drop trigger if exists hy_jishi_numgrams_ai",
           "drop trigger if exists hy_jishi_numgrams_au", "update schema_version set version=39",
           "PRAGMA wal_checkpoint(TRUNCATE)" }) {
        if (!QSqlQuery(conn.handle()).exec(QString::fromLatin1(statement)))
            return QString::fromLatin1(statement);
    }
    return {};
}

QString backBeforeTheNameChars(db::Connection &conn)
{
    conn.GetRecordset(db::Sql("select 1 as n")); // connected, for its handle
    for (const char *statement :
         { "drop function hy_hy_chars_add() cascade", "drop function hy_hy_chars_take() cascade",
           "drop function hy_hy_chars_move() cascade", "drop table hy_hy_chars",
           "update schema_version set version=40" }) {
        if (!QSqlQuery(conn.handle()).exec(conn.nativeText(QString::fromLatin1(statement))))
            return QString::fromLatin1(statement);
    }
    return {};
}

bool damageTablePage(const QString &file, const QString &table)
{
    qint64 offset = -1;
    const QString name = QStringLiteral("tavelro-test-damage");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // Whatever the write-ahead log still holds goes into the file first, so the page
            // read from now on is the one damaged.
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            q.prepare(QStringLiteral("select pageno,pgoffset from dbstat where name=? and "
                                     "pagetype='leaf' order by path desc limit 1"));
            q.addBindValue(table);
            if (q.exec() && q.next())
                offset = q.value(1).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile f(file);
    if (offset < 0 || !f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    QByteArray bytes = f.read(40);
    for (char &b : bytes)
        b = char(~b);
    return f.seek(offset) && f.write(bytes) == bytes.size();
}

FileLockedElsewhere::FileLockedElsewhere(const QString &file, Against against)
    : m_name(QStringLiteral("tavelro-test-lock"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    QSqlQuery q(db);
    // A write takes the lock on the file itself, which exclusive locking mode keeps until the end.
    m_held = db.open()
        && (against == Against::Writes || q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")))
        && q.exec(QStringLiteral("BEGIN EXCLUSIVE"))
        && q.exec(QStringLiteral("create table tavelro_test_lock(x)"));
}

FileLockedElsewhere::~FileLockedElsewhere()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool postgresAvailable()
{
    return !adminUrl().isEmpty();
}

void addBackendRows()
{
    QTest::addColumn<db::Backend>("backend");
    const QString only = qEnvironmentVariable("TAVELRO_TEST_BACKEND");
    const std::pair<const char *, db::Backend> rows[] = { { "sqlite", db::Backend::Sqlite },
                                                          { "postgresql", db::Backend::Postgres } };
    bool added = false;
    for (const auto &[tag, backend] : rows) {
        if (only.isEmpty() || only == QLatin1StringView(tag)) {
            QTest::newRow(tag) << backend;
            added = true;
        }
    }
    // A misspelt name would otherwise pass by testing nothing.
    if (!added)
        qFatal("TAVELRO_TEST_BACKEND names no back end: %s", qPrintable(only));
}

bool skipRowWithoutServer(db::Backend backend)
{
    if (backend != db::Backend::Postgres || postgresAvailable())
        return false;
    // A continuous-integration run that lost its server must not pass on the embedded rows alone.
    if (qEnvironmentVariableIsSet("CI"))
        QTest::qFail("TAVELRO_TEST_PG is not set: a CI run tests the service back end", __FILE__,
                     __LINE__);
    else
        QTest::qSkip("TAVELRO_TEST_PG is not set: the service back end is not tested", __FILE__,
                     __LINE__);
    return true;
}

bool skipRowWithoutServer()
{
    return skipRowWithoutServer(currentBackend());
}

db::Backend currentBackend()
{
    QFETCH_GLOBAL(db::Backend, backend);
    return backend;
}

TestService::TestService(db::Backend backend, Schema schema)
    : m_backend(backend)
    , m_dir(serviceFolderTemplate())
{
    registerEngine();
    QStandardPaths::setTestModeEnabled(true);
    // Every service has its own settings file: tests run side by side in several processes and
    // must not see each other's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
    platform::setDataRootOverride(m_dir.path());
    if (backend == db::Backend::Postgres) {
        static int counter = 0;
        m_pgDatabase = QStringLiteral("tavelro_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        onServer(QStringLiteral("drop database if exists %1 with (force)").arg(m_pgDatabase));
        // Copied file by file: logging every page of the copy takes twice as long.
        if (schema == Schema::Copied)
            onServer(QStringLiteral("create database %1 template %2 strategy file_copy")
                         .arg(m_pgDatabase, templateDatabase()));
        else
            onServer(QStringLiteral("create database %1").arg(m_pgDatabase));
        m_setting = serverUrl(m_pgDatabase);
    }
    platform::setDatabaseOverride(m_setting);
    if (backend == db::Backend::Sqlite && schema == Schema::Copied)
        copyEmbeddedTemplate();
    db::ensureDatabase(db::DbConfig::current());

    db::CAdoConn c;
    db::Transaction t(c);
    userid = insertAccount(c, QStringLiteral("shop"), QStringLiteral("13800000000"));
    did = c.Insert(QStringLiteral("hy_dian"), {{"userid", userid}, {"ming", QStringLiteral("总店")},
                                               {"dianhua", QStringLiteral("0571-88888888")},
                                               {"dizhi", QStringLiteral("解放路1号")}, {"xuhao", xuhao}});
    adminYgid = c.Insert(QStringLiteral("hy_yuangong"),
                         {{"userid", userid}, {"bianhao", adminNumber}, {"mima", md5Hex(adminPassword)},
                          {"ming", adminNumber}, {"did", did}, {"jibie", QStringLiteral("系统管理员")}});
    c.Insert(QStringLiteral("hy_dxqianming"), {{"userid", userid}, {"ming", QStringLiteral("总店")}});
    t.commit();
}

qint64 TestService::addAccount(const QString &userName, const QString &phone)
{
    db::CAdoConn c;
    db::Transaction t(c);
    const qint64 id = insertAccount(c, userName, phone);
    c.Insert(QStringLiteral("hy_yuangong"),
             {{"userid", id}, {"bianhao", adminNumber}, {"mima", md5Hex(adminPassword)},
              {"ming", adminNumber}, {"jibie", QStringLiteral("系统管理员")}});
    t.commit();
    return id;
}

TestService::~TestService()
{
    platform::clearDatabaseOverride();
    platform::setDataRootOverride({});
    // Settings written after the service is gone (a test's next set-up clears them) would
    // otherwise make its removed folder again and leave it behind; they go to the place test
    // mode gives them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (!m_pgDatabase.isEmpty()) {
        try {
            onServer(QStringLiteral("drop database if exists %1 with (force)").arg(m_pgDatabase));
        } catch (const db::DbError &e) {
            qWarning("could not drop %s: %s", qPrintable(m_pgDatabase), qPrintable(e.description()));
        }
    }
}

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

qint64 rowCount(db::Connection &conn, const char *table)
{
    return conn
        .GetRecordset(db::Sql("select count(*) as n from ")
                      + db::Sql::identifier(QString::fromLatin1(table)))
        .integer(u"n");
}

qint64 lockWaiters(db::Connection &conn)
{
    return conn
        .GetRecordset(db::Sql("select count(*) as n from pg_stat_activity"
                              " where datname=current_database() and wait_event_type='Lock'"))
        .integer(u"n");
}

} // namespace tavelro::test
