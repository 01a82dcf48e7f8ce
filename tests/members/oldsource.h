#pragma once
// A stand-in for a shop's older edition: a SQLite file holding its tables hy and hylei as that
// edition laid them out, reached through the SQLite ODBC driver by the same connection class that
// reaches the real SQL Server through FreeTDS. Made inside a test service, whose settings file it
// points at the file.

#include "foundation/platform/paths.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace tavelro::test {

class OldSource
{
public:
    // The file lies below `folder`, which must hold no character an ODBC value would brace.
    explicit OldSource(const QString &folder)
        : path(QDir(folder).filePath(QStringLiteral("qhfhy.db")))
        , m_name(QStringLiteral("oldsource-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        platform::setSetting(QStringLiteral("OldEditionOdbcDriver"), QStringLiteral("SQLite3"));
        platform::setSetting(QStringLiteral("OldEditionOdbcText"),
                             QStringLiteral("DRIVER=$DRIVER;DATABASE=$SERVER;"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
        exec("create table hylei (lid integer primary key, ming varchar(50), chongzhi bit, "
             "jifen int, zhekou bit, jici bit, daoqi bit, beizhu varchar(200))");
        exec("create table hy (hyid integer primary key, lid int, bianhao varchar(50), "
             "ming varchar(50), pinyin varchar(50), dianhua varchar(50), dizhi varchar(200), "
             "nong bit, chusheng datetime, zheng varchar(50), qq varchar(50), jifen money, "
             "xiaofei money, yufu money, daoqi datetime, zuofei bit, beizhu varchar(200))");
    }
    ~OldSource()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Back to the older edition's own server, through FreeTDS.
    static void forgetSettings()
    {
        QSettings s(QStringLiteral("BCGP AppWizard-Generated Applications"),
                    QStringLiteral("tavelro"));
        s.beginGroup(QStringLiteral("Settings"));
        s.remove(QStringLiteral("OldEditionOdbcDriver"));
        s.remove(QStringLiteral("OldEditionOdbcText"));
    }

    void addCategory(int lid, const QString &ming, int jifen = 0, const QString &beizhu = {})
    {
        run(QStringLiteral("insert into hylei (lid,ming,chongzhi,jifen,zhekou,jici,daoqi,beizhu) "
                           "values (?,?,1,?,1,0,1,?)"),
            { lid, ming, jifen, beizhu });
    }
    // A member with the figures and dates the test cares about; everything else NULL.
    void addMember(int lid, const QString &bianhao, const QString &dianhua,
                   const QVariant &jifen = {}, const QVariant &chusheng = {})
    {
        run(QStringLiteral("insert into hy (lid,bianhao,ming,dianhua,jifen,chusheng) "
                           "values (?,?,?,?,?,?)"),
            { lid, bianhao, QStringLiteral("会员") + bianhao, dianhua, jifen, chusheng });
    }
    void exec(const char *statement) { run(QString::fromUtf8(statement), {}); }
    void run(const QString &statement, const QVariantList &values)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        QVERIFY2(q.prepare(statement), qPrintable(q.lastError().text()));
        for (const QVariant &v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    const QString path;

private:
    QString m_name;
};

} // namespace tavelro::test
