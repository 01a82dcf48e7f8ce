// A shop signing up on one workstation while another posts recharges and renewals with their
// notices, for half a minute on one embedded data folder: neither ever fails with "database is
// locked", their commits take turns (neither waits out the other), and everything either wrote
// is whole.

#include "workerprocess.h"

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"

#include <QFile>
#include <QList>
#include <QTest>
#include <algorithm>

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

        // The commits of both, in the order of their times: side 0 signs up, side 1 posts.
        QList<std::pair<qint64, int>> commits;
        for (int side : { 0, 1 }) {
            QFile file(side == 0 ? signUpLog : postLog);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray output = file.readAll();
            QVERIFY2(!output.contains("error"), output.right(300).constData());
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith("at "))
                    commits.append({ line.mid(3).toLongLong(), side });
            }
        }
        std::stable_sort(commits.begin(), commits.end());
        // Neither waits for the other to finish: the turns go from one side to the other again
        // and again, however many commits a slow machine gets through.
        int turns = 0;
        for (qsizetype i = 1; i < commits.size(); ++i)
            turns += commits.at(i).second != commits.at(i - 1).second;
        QVERIFY2(
            turns >= 10,
            qPrintable(QStringLiteral("%1 turns in %2 commits").arg(turns).arg(commits.size())));
        QCOMPARE(signUps->exitCode(), 0);
        QCOMPARE(postings->exitCode(), 0);

        QCOMPARE(test::tornSignUps(c), 0);
        QCOMPARE(test::tornPostings(c, service.userid), 0);
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "tst_sidebyside.moc"
