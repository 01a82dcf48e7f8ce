// The load driver's faults in short: a few hundred mixed postings over several workstation
// processes, with workers killed at random moments, the server restarted under them, the
// embedded file copied while they write and the database upgraded beside them; tavelro-check must
// find nothing after each. The seed is printed; TAVELRO_LOAD_SEED=<seed> replays a run's choices
// and the moments of its faults.

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/model.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

quint64 runSeed()
{
    bool given = false;
    const quint64 seed = qEnvironmentVariable("TAVELRO_LOAD_SEED").toULongLong(&given);
    return given ? seed : QRandomGenerator::system()->bounded(1000000000u);
}

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome runProgram(const char *program, const QStringList &args)
{
    QProcess p;
    p.start(QString::fromUtf8(program), args);
    Outcome o;
    if (!p.waitForFinished(150000)) {
        p.kill();
        p.waitForFinished();
        o.err = u"did not finish"_s;
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err += QString::fromUtf8(p.readAllStandardError());
    return o;
}

QStringList databaseArgs(const QString &home, const QString &url)
{
    return url.isEmpty() ? QStringList { u"--home"_s, home } : QStringList { u"--database"_s, url };
}

// The load with the faults given, on the load accounts made first unless `fresh` is false;
// both programs must end clean.
void loadThenCheck(const QStringList &database, const QStringList &faults, bool fresh = true)
{
    const quint64 seed = runSeed();
    qInfo("load seed %llu (TAVELRO_LOAD_SEED replays it)", seed);
    const Outcome load = runProgram(TAVELRO_LOAD,
                                    database
                                        + QStringList { u"--accounts"_s, u"2"_s, u"--members"_s,
                                                        u"5"_s, u"--ops"_s, u"300"_s, u"--procs"_s,
                                                        u"4"_s, u"--seed"_s, QString::number(seed) }
                                        + (fresh ? QStringList { u"--setup"_s } : QStringList())
                                        + faults);
    if (load.exitCode != 0)
        qInfo().noquote() << load.out << load.err;
    QCOMPARE(load.exitCode, 0);
    QVERIFY2(load.out.contains(u"operations 300 "_s), qPrintable(load.out));
    const Outcome check = runProgram(TAVELRO_CHECK, database + QStringList { u"--all"_s });
    QVERIFY2(check.exitCode == 0 && check.out.isEmpty(),
             qPrintable(u"seed %1: "_s.arg(seed) + check.out + check.err));
}

// A PostgreSQL server of the test's own, on a free port, that the test may stop and start; the
// shared one of the test run must never be restarted under the other tests.
class OwnServer
{
public:
    OwnServer()
    {
        const QStringList bins = QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                        QDir::Name);
        if (bins.isEmpty())
            return;
        m_bin = u"/usr/lib/postgresql/%1/bin"_s.arg(bins.last());
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = probe.serverPort();
        probe.close();
        m_dir.setAutoRemove(true);
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup);
        const Outcome started
            = runProgram("/bin/bash", { QStringLiteral(TAVELRO_SOURCE_DIR "/.ci/start-postgres"),
                                        data(), QString::number(m_port) });
        m_started = started.exitCode == 0;
        if (!m_started)
            qWarning().noquote() << started.err;
    }
    ~OwnServer()
    {
        if (m_started)
            runProgram("/bin/sh", { u"-c"_s, pgCtl(u"-m immediate stop"_s) });
    }
    bool started() const { return m_started; }
    QString url() const
    {
        return u"postgresql://tavelro:tavelro@127.0.0.1:%1/postgres"_s.arg(m_port);
    }
    // The command that restarts the server, as the one who owns its folder.
    QString restartCommand() const { return pgCtl(u"-m fast -w restart"_s); }

private:
    QString data() const { return m_dir.filePath(u"data"_s); }
    QString pgCtl(const QString &what) const
    {
        const QString command = u"%1/pg_ctl -D %2 %3 >/dev/null"_s.arg(m_bin, data(), what);
        return ::geteuid() == 0 ? u"runuser -u postgres -- "_s + command : command;
    }

    QString m_bin;
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    bool m_started = false;
};

} // namespace

class TestFaultRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void killedWorkersLoseNothing()
    {
        test::TestService service(test::currentBackend());
        loadThenCheck(databaseArgs(service.dataRoot(), service.databaseSetting()),
                      { u"--kill"_s, u"12"_s });
    }

    void aServerRestartLosesNothing()
    {
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end has no server");
        OwnServer server;
        if (!server.started()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no PostgreSQL server of the test's own could be started");
            QSKIP("no PostgreSQL server of the test's own could be started");
        }
        loadThenCheck({ u"--database"_s, server.url() },
                      { u"--kill"_s, u"4"_s, u"--restart-command"_s, server.restartCommand(),
                        u"--restarts"_s, u"1"_s });
    }

    // The first workstation of a new version upgrades the shared database while the tills go on
    // selling, recharging and voiding: the upgrade lands, so does every posting, and the server
    // met no deadlock on the way, for the upgrade takes its locks in the order the postings take
    // theirs.
    void anUpgradeBesideOpenTillsLandsWithEveryPosting()
    {
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded file's writers take turns at its one lock");
        test::TestService service(db::Backend::Postgres);
        const QStringList database { u"--database"_s, service.databaseSetting() };
        const Outcome setUp = runProgram(
            TAVELRO_LOAD,
            database + QStringList { u"--setup"_s, u"--accounts"_s, u"2"_s, u"--members"_s, u"5"_s });
        QVERIFY2(setUp.exitCode == 0, qPrintable(setUp.out + setUp.err));
        db::CAdoConn c;
        QVERIFY(c.Connect());
        // Back to schema 18: without the journal's kept totals and the indexes of 19 and 20.
        for (const QString &statement :
             { u"drop function hy_caiwuhz_keep() cascade"_s, u"drop table hy_caiwuhz"_s,
               u"drop index ix_hy_caiwumx_6"_s, u"update schema_version set version=18"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        const auto deadlocks = [&] {
            return c.GetRecordset(db::Sql("select deadlocks from pg_stat_database"
                                          " where datname=current_database()"))
                .integer(u"deadlocks");
        };
        const qint64 deadlocksBefore = deadlocks();

        loadThenCheck(database,
                      { u"--during"_s,
                        u"%1 '%2'"_s.arg(QStringLiteral(TAVELRO_DBSETUP),
                                         service.databaseSetting()) },
                      false);
        QCOMPARE(c.GetRecordset(db::Sql("select max(version) as v from schema_version"))
                     .integer(u"v"),
                 db::schemaVersion());
        QCOMPARE(deadlocks(), deadlocksBefore);

        // A command beside the run that fails fails the run.
        const Outcome failed = runProgram(
            TAVELRO_LOAD,
            database + QStringList { u"--ops"_s, u"10"_s, u"--during"_s, u"exit 3"_s });
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.out.contains(u"ended with 3"_s), qPrintable(failed.out));
    }

    // A copy of the file taken while tills write opens and keeps every rule, or is refused as
    // unreadable by name: never a copy that opens with money, stock or numbers torn.
    void aCopyTakenWhileTillsWriteKeepsTheRulesOrIsRefused()
    {
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("a file of the embedded back end");
        test::TestService service(db::Backend::Sqlite);
        QTemporaryDir copy;
        loadThenCheck(databaseArgs(service.dataRoot(), {}),
                      { u"--copy-to"_s, copy.path() });
        const Outcome check = runProgram(TAVELRO_CHECK, { u"--home"_s, copy.path(), u"--all"_s });
        if (check.exitCode == 2)
            QVERIFY2(check.err.contains(u"yqb.db"_s), qPrintable(check.err));
        else
            QVERIFY2(check.exitCode == 0 && check.out.isEmpty(), qPrintable(check.out + check.err));
    }
};

QTEST_GUILESS_MAIN(TestFaultRuns)
#include "tst_faultruns.moc"
