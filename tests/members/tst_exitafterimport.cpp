// A program that imports members and ends at once, returning from main or ending the process
// with its application alive, ends cleanly run after run: the work the import left beside it
// (the embedded back end's analyses) stops before the end takes away what that work reads.
// Whether that work overlaps the end is a matter of timing, so the program is run many times
// over, each time on a fresh service, whose first analyses take longest.

#include "tests/members/workerprocess.h"
#include "tests/support/testservice.h"
#include "tests/support/workbooks.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestExitAfterImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Nothing of the work beside outlives the application: what that work reads of Qt goes with
    // it, before the process's end begins.
    void stopsTheWorkBesideWithTheApplication()
    {
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service back end analyses within the posting");
        const test::TestService service(test::currentBackend());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"members.xlsx"_s);
        QVERIFY(test::writeWorkbook(path, test::WorkbookKind::Xlsx,
                                    test::importSheet({ { u"C1"_s, u"张三"_s } })));
        const std::unique_ptr<QProcess> worker = test::startWorker(
            service, u"import"_s,
            { service.databaseSetting(), QString::number(service.userid),
              QString::number(service.adminYgid), path, u"held"_s });
        QVERIFY(worker->waitForFinished(60000));
        const QByteArray output = worker->readAll();
        QVERIFY2(worker->exitStatus() == QProcess::NormalExit && worker->exitCode() == 0,
                 output.constData());
        QCOMPARE(test::resultLine(output), u"ok 1"_s);
        QVERIFY2(output.contains("beside stopped\n"), output.constData());
    }

    void endsCleanlyRightAfterAnImport_data()
    {
        QTest::addColumn<QStringList>("ending");
        QTest::newRow("returns from main") << QStringList();
        QTest::newRow("exits") << QStringList { u"exit"_s };
    }
    void endsCleanlyRightAfterAnImport()
    {
        QFETCH(QStringList, ending);
        // Enough runs for an end that stopped the work beside too late to crash in several. The
        // service back end leaves no work beside (its analyses run within the posting): one run
        // shows that its end is clean.
        const int runs = test::currentBackend() == db::Backend::Sqlite ? 50 : 1;
        constexpr int Members = 200;
        QTemporaryDir dir;
        QList<QVariantList> rows;
        for (int i = 0; i < Members; ++i)
            rows.append({ u"C%1"_s.arg(i), u"会员%1"_s.arg(i),
                          u"139%1"_s.arg(i, 8, 10, QChar(u'0')) });
        const QString path = dir.filePath(u"members.xlsx"_s);
        QVERIFY(test::writeWorkbook(path, test::WorkbookKind::Xlsx, test::importSheet(rows)));

        for (int run = 0; run < runs; ++run) {
            const test::TestService service(test::currentBackend());
            const std::unique_ptr<QProcess> worker = test::startWorker(
                service, u"import"_s,
                QStringList { service.databaseSetting(), QString::number(service.userid),
                              QString::number(service.adminYgid), path }
                    + ending);
            QVERIFY(worker->waitForFinished(60000));
            const QByteArray output = worker->readAll();
            const QByteArray said = u"run %1: "_s.arg(run).toUtf8() + output;
            QVERIFY2(worker->exitStatus() == QProcess::NormalExit, said.constData());
            QVERIFY2(worker->exitCode() == 0, said.constData());
            QCOMPARE(test::resultLine(output), u"ok %1"_s.arg(Members));
            // The members are there after the end, whatever it did beside them.
            db::CAdoConn conn;
            QCOMPARE(conn.GetRecordset(db::Sql("select hyid from hy_hy where userid=?",
                                               { service.userid }))
                             .size(),
                     Members);
        }
    }
};

QTEST_GUILESS_MAIN(TestExitAfterImport)
#include "tst_exitafterimport.moc"
