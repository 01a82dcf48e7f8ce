#include "testservice.h"

#include "engine/subsystems.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace tavelro::test {

namespace {

QString adminUrl()
{
    return qEnvironmentVariable("TAVELRO_TEST_PG");
}

// Runs one statement on the server's maintenance database (creating and dropping test databases
// cannot run inside the databases themselves).
void onServer(const QString &statement)
{
    const QString name = QStringLiteral("tavelro-test-admin");
    {
        const QUrl url(adminUrl());
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1).isEmpty() ? QStringLiteral("postgres") : url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setConnectOptions(QStringLiteral("connect_timeout=8"));
        if (!db.isOpen()) {
            if (!db.open())
                throw db::DbError(db.lastError().text());
            QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
        }
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw db::DbError(q.lastError().text(), {}, statement);
    }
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

} // namespace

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

bool postgresAvailable()
{
    return !adminUrl().isEmpty();
}

void addBackendRows()
{
    QTest::addColumn<db::Backend>("backend");
    QTest::newRow("sqlite") << db::Backend::Sqlite;
    if (postgresAvailable())
        QTest::newRow("postgresql") << db::Backend::Postgres;
    else
        qInfo("TAVELRO_TEST_PG is not set: the service back end is not tested in this run");
}

db::Backend currentBackend()
{
    QFETCH_GLOBAL(db::Backend, backend);
    return backend;
}

TestService::TestService(db::Backend backend) : m_backend(backend)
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
        onServer(QStringLiteral("create database %1").arg(m_pgDatabase));
        QUrl url(adminUrl());
        url.setPath(u'/' + m_pgDatabase);
        m_setting = url.toString();
    }
    platform::setDatabaseOverride(m_setting);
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

} // namespace tavelro::test
