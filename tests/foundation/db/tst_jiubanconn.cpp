// The connections to the older edition: the ODBC connection text that no typed value can add a
// keyword to, a server that does not answer and an Access file that is not there, each reported
// once with its own text and failing every query after.

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/jiubanconn.h"
#include "foundation/platform/paths.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace tavelro::db;
using namespace Qt::StringLiterals;

namespace {

class ConnectFailures
{
public:
    ConnectFailures()
        : m_previous(setConnectFailureReporter([this](const QString &text) { texts << text; }))
    {
    }
    ~ConnectFailures() { setConnectFailureReporter(std::move(m_previous)); }
    QStringList texts;

private:
    ConnectFailureReporter m_previous;
};

} // namespace

class TestJiubanConn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath(u"config"_s));
        platform::setDataRootOverride(m_dir.path());
    }

    void connectionText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("text");
        const QString tail = u";DATABASE=qhfhy;UID=sa;PWD=%1;ClientCharset=UTF-8;"_s;
        QTest::newRow("plain") << u"shop-pc"_s << u"sa"_s << u"r2350416"_s
                               << u"DRIVER=FreeTDS;SERVER=shop-pc"_s + tail.arg(u"r2350416"_s);
        QTest::newRow("empty password") << u"shop-pc"_s << u"sa"_s << QString()
                                        << u"DRIVER=FreeTDS;SERVER=shop-pc"_s + tail.arg(QString());
        QTest::newRow("keyword in password")
            << u"shop-pc"_s << u"sa"_s << u"x;DATABASE=master"_s
            << u"DRIVER=FreeTDS;SERVER=shop-pc"_s + tail.arg(u"{x;DATABASE=master}"_s);
        QTest::newRow("brace in password")
            << u"shop-pc"_s << u"sa"_s << u"a}b;{c"_s
            << u"DRIVER=FreeTDS;SERVER=shop-pc"_s + tail.arg(u"{a}}b;{c}"_s);
        QTest::newRow("blanks kept") << u"shop-pc"_s << u"sa"_s << u" pw "_s
                                     << u"DRIVER=FreeTDS;SERVER=shop-pc"_s + tail.arg(u"{ pw }"_s);
        QTest::newRow("field name in a value")
            << u"$PWD"_s << u"sa"_s << u"secret"_s
            << u"DRIVER=FreeTDS;SERVER=$PWD"_s + tail.arg(u"secret"_s);
        QTest::newRow("this computer") << u"(local)"_s << u"sa"_s << u"p"_s
                                       << u"DRIVER=FreeTDS;SERVER=127.0.0.1"_s + tail.arg(u"p"_s);
        QTest::newRow("this computer's instance")
            << u"(LOCAL)\\SQLEXPRESS"_s << u"sa"_s << u"p"_s
            << u"DRIVER=FreeTDS;SERVER=127.0.0.1\\SQLEXPRESS"_s + tail.arg(u"p"_s);
        QTest::newRow("server with port") << u"10.0.0.5,1433"_s << u"sa"_s << u"p"_s
                                          << u"DRIVER=FreeTDS;SERVER=10.0.0.5,1433"_s
                + tail.arg(u"p"_s);
    }
    void connectionText()
    {
        QFETCH(QString, server);
        QFETCH(QString, uid);
        QFETCH(QString, pwd);
        QFETCH(QString, text);
        CAdoConnJiubanSql conn;
        conn.m_strServer = server;
        conn.m_strUid = uid;
        conn.m_strPwd = pwd;
        QCOMPARE(conn.connectionText(), text);
    }

    // FreeTDS to a port where nothing listens: the text once, the flag 0, queries fail; the next
    // connect tries again.
    void serverUnreachable()
    {
        ConnectFailures failures;
        CAdoConnJiubanSql conn;
        conn.m_strServer = u"127.0.0.1,1"_s;
        conn.m_strUid = u"sa"_s;
        QVERIFY(!conn.Connect());
        QCOMPARE(conn.m_bConnected, 0);
        QCOMPARE(failures.texts, QStringList { u"无法找到青禾坊会员2.0数据库,或本地sql错误!"_s });
        // The next query tells the same, not the driver's text.
        try {
            conn.GetRecordset(Sql("select 1"));
            QFAIL("a query ran without a connection");
        } catch (const DbError &e) {
            QCOMPARE(e.description(), failures.texts.first());
        }
        QCOMPARE(failures.texts.size(), 1);
    }

    // The SQLite ODBC driver stands in for FreeTDS through the settings alone.
    void otherSource()
    {
        ConnectFailures failures;
        platform::setSetting(u"OldEditionOdbcDriver"_s, u"SQLite3"_s);
        platform::setSetting(u"OldEditionOdbcText"_s, u"DRIVER=$DRIVER;DATABASE=$SERVER;"_s);
        CAdoConnJiubanSql conn;
        conn.m_strServer = m_dir.filePath(u"plain.db"_s);
        QVERIFY(conn.Connect());
        QCOMPARE(conn.m_bConnected, 1);
        const Recordset rs = conn.GetRecordset(Sql("select 7 as n, ? as t", { u"青禾"_s }));
        QCOMPARE(rs.integer(u"n"), 7);
        QCOMPARE(rs.text(u"t"), u"青禾"_s);
        // A statement the source refuses is told in the system's words.
        try {
            conn.GetRecordset(Sql("select * from hy"));
            QFAIL("a missing table was read");
        } catch (const DbError &e) {
            QVERIFY2(e.description().startsWith(u"数据库拒绝了本次操作"_s), qPrintable(e.description()));
        }
        QVERIFY(failures.texts.isEmpty());
    }

    // No tool here writes an Access file, so only the missing one is shown.
    void accessFileMissing()
    {
        ConnectFailures failures;
        CAdoConnJiuban file;
        QCOMPARE(file.path(), m_dir.filePath(u"QHF_HY_Data/Data/qhsys.mdb"_s));
        QVERIFY_THROWS_EXCEPTION(DbError, file.firstValue(u"lian"_s, u"mima"_s));
        QVERIFY_THROWS_EXCEPTION(DbError, file.firstValue(u"lian"_s, u"mima"_s));
        QCOMPARE(failures.texts,
                 QStringList { u"异常错误,关键文件可能被删除,重新安装可解决此问题!"_s });
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestJiubanConn)
#include "tst_jiubanconn.moc"
