// A shop signing up on one workstation while another posts recharges and renewals with their
// notices, for half a minute on one embedded data folder: neither ever fails with "database is
// locked", both get on with their work, and everything either wrote is whole.

#include "workerprocess.h"

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"

#include <QFile>
#include <QTest>

using namespace tavelro;

class TestSideBySide : public QObject
{
    Q_OBJECT

private slots:
    void aSignUpAndAPostingWorkstationNeverLockEachOther()
    {
        test::TestService service(db::Backend::Sqlite);
        const QString seconds = QStringLiteral("30");
        const QString signUpLog = service.dataRoot() + QStringLiteral("/signup.log");
        const QString postLog = service.dataRoot() + QStringLiteral("/post.log");
        std::unique_ptr<QProcess> signUps = test::startWorker(
            service, QStringLiteral("signup"), { QStringLiteral("1"), seconds }, signUpLog);
        db::CAdoConn c;
        std::unique_ptr<QProcess> postings
            = test::startWorker(service, QStringLiteral("post"),
                                test::preparePostingWorker(c, service) << seconds, postLog);
        QVERIFY(signUps->waitForFinished(120000));
        QVERIFY(postings->waitForFinished(120000));

        for (const QString &log : { signUpLog, postLog }) {
            QFile file(log);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray output = file.readAll();
            QVERIFY2(!output.contains("error"), output.right(300).constData());
            // Both kept working: far more than one commit each.
            QVERIFY2(output.count("ok") > 20, qPrintable(log));
        }
        QCOMPARE(signUps->exitCode(), 0);
        QCOMPARE(postings->exitCode(), 0);

        QCOMPARE(test::tornSignUps(c), 0);
        QCOMPARE(test::tornPostings(c, service.userid), 0);
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "tst_sidebyside.moc"
