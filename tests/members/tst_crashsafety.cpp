// A workstation killed at a random moment of its work leaves every sign-up and every posting
// whole: all of it in the data or none of it. Its postings are recharges and renewals as their
// dialogs post them, each with its notice: no posting stays without its notice, nor a notice
// without its posting. On the service back end a killed client's open transaction is dropped by
// the server, which must leave the same.
//
// The moments of the kills come from a seed, printed at the start of each run and named with the
// kill in a failure; TAVELRO_CRASH_SEED=<seed> replays them.

#include "workerprocess.h"

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

using namespace tavelro;

namespace {

constexpr int Kills = 50;

quint32 killSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("TAVELRO_CRASH_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::system()->generate();
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void aKilledWorkstationLeavesEverythingWhole_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addRow("sign-ups") << "signup";
        QTest::addRow("postings with their notices") << "post";
    }

    void aKilledWorkstationLeavesEverythingWhole()
    {
        QFETCH(QString, mode);
        const bool signUps = mode == u"signup";
        if (signUps && test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the sign-up worker runs on the embedded back end");
        test::TestService service(test::currentBackend());
        db::CAdoConn c;
        const QStringList postArgs
            = signUps ? QStringList() : test::preparePostingWorker(c, service);
        const quint32 seed = killSeed();
        qInfo("kill moments from seed %u (TAVELRO_CRASH_SEED=%u replays them)", seed, seed);
        QRandomGenerator moments(seed);
        qsizetype committed = 0;
        QSet<QString> numbers;
        for (int kill = 0; kill < Kills; ++kill) {
            const QStringList args = signUps ? QStringList { QString::number(kill) } : postArgs;
            // Its first commit shows it at work; the kill then falls at a random moment of the
            // commits that follow (the pause picks the moment, it waits for nothing).
            const int pause = moments.bounded(25000);
            const QByteArray where = QStringLiteral("seed %1, kill %2 after %3 µs")
                                         .arg(seed)
                                         .arg(kill)
                                         .arg(pause)
                                         .toUtf8();
            std::unique_ptr<QProcess> worker = test::startWorker(service, mode, args);
            QVERIFY2(worker->waitForReadyRead(30000),
                     qPrintable(worker->errorString() + QStringLiteral(": ")
                                + QString::fromUtf8(where)));
            QThread::usleep(pause);
            worker->kill();
            QVERIFY2(worker->waitForFinished(30000), where.constData());
            const QByteArray output = worker->readAll();
            QVERIFY2(!output.contains("error"), (where + ": " + output).constData());
            QCOMPARE(worker->exitStatus(), QProcess::CrashExit);
            const QStringList posted = test::postedNumbers(output);
            committed += signUps ? output.count("ok\n") : posted.size();
            // A number issued before a kill is never issued again after it.
            for (const QString &number : posted) {
                QVERIFY2(!numbers.contains(number), (where + ": " + number.toUtf8()).constData());
                numbers.insert(number);
            }
        }

        if (signUps) {
            QCOMPARE(test::tornSignUps(c), 0);
            // Every commit the workers reported is there (one account was the fixture's).
            QVERIFY(c.GetRecordset(db::Sql("select count(*) as n from yonghu.yonghu")).integer(u"n")
                    >= committed + 1);
        } else {
            QCOMPARE(test::tornPostings(c, service.userid), 0);
            // Every posting the workers reported is there.
            const db::Recordset rows = c.GetRecordset(
                db::Sql("select count(*) as n from hy_caiwumx where userid=?", { service.userid }));
            QVERIFY(rows.integer(u"n") >= committed);
        }
        if (c.backend() == db::Backend::Sqlite) {
            QSqlQuery check(c.handle());
            QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
