// The session's connections and its change notices, on both back ends.

#include "tests/support/testservice.h"
#include "tests/support/workstations.h"

#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/session/session.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>

#include <functional>

using namespace tavelro;
using namespace tavelro::db;

using Script = std::function<void(Connection &)>;
// The declaration lets a std::function be carried in a QTest data column.
Q_DECLARE_METATYPE(Script)

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per back-end row, and init skips a row whose server is not available.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void eachThreadHasOneConnectionClosedWithTheThread()
    {
        test::TestService service(test::currentBackend());
        Session session;
        Connection &mine = session.conn();
        // Within one thread, repeated calls give the same object, and the accounts connection is a
        // separate object.
        QCOMPARE(&session.conn(), &mine);
        QVERIFY(&session.accountsConn() != &mine);
        // The connection gets its name only when a statement has been run, so one is run before
        // the name is read.
        mine.GetRecordset(Sql("select 1 as n"));
        const QString mineName = mine.handle().connectionName();

        Connection *first = nullptr;
        Connection *second = nullptr;
        QString workerName;
        // The worker asks twice, and both calls must give the same object, which differs from the
        // main thread's. runWorkstations must return zero.
        QVERIFY(test::runWorkstations(1, [&](int) {
            first = &session.conn();
            second = &session.conn();
            first->GetRecordset(Sql("select 1 as n"));
            workerName = first->handle().connectionName();
        }) == 0);
        QCOMPARE(first, second);
        QVERIFY(first != &mine);
        QVERIFY(!workerName.isEmpty());
        QVERIFY(workerName != mineName);
        // Once the worker's thread has ended, its named connection has been removed from
        // QSqlDatabase.
        QVERIFY2(!QSqlDatabase::contains(workerName), "the worker's connection outlived its thread");
        QVERIFY(QSqlDatabase::contains(mineName));
        QCOMPARE(&session.conn(), &mine);

        // Closing keeps the object a window may hold; its next statement connects again, to the
        // database configured by then.
        const QString firstDatabase = mine.config().describe();
        // closeConnections removes the named connection but keeps the Connection object. The
        // second TestService configures another database, and the next statement must go there.
        session.closeConnections();
        QVERIFY(!QSqlDatabase::contains(mineName));
        test::TestService next(test::currentBackend());
        QCOMPARE(&session.conn(), &mine);
        mine.GetRecordset(Sql("select 1 as n"));
        QCOMPARE(mine.config().describe(), db::DbConfig::current().describe());
        QVERIFY(mine.config().describe() != firstDatabase);
    }

    // A program ended by exit() with its session's connection open, as a refused login ends the
    // program, ends cleanly rather than crashing on the way out.
    void anExitWithAnOpenConnectionEndsCleanly()
    {
        // This test runs only in the SQLite row. The helper program is started with the service's
        // data root as its single argument, because with any other count of arguments it returns
        // 2.
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the end does not depend on the back end");
        test::TestService service(db::Backend::Sqlite);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(SESSION_EXIT), { service.dataRoot() });
        QVERIFY(program.waitForFinished(60000));
        // A crash on the way out would give CrashExit or a nonzero code.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // Each row gives a script run on the connection and the batches that Session::changed must
    // emit, one list of topics per emission.
    void changesAreAnnouncedOnlyWhenCommitted_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<QStringList>>("expected");
        const QString stores = QStringLiteral("stores");
        const QString members = QStringLiteral("members");
        const QString goods = QStringLiteral("goods");

        // Outside a transaction, each announce is emitted at once, repeats included.
        QTest::addRow("outside a transaction, at once")
            << Script([=](Connection &c) {
                   c.announce(stores);
                   c.announce(stores);
               })
            << QList<QStringList> {{stores}, {stores}};
        // Within a committed transaction, topics are emitted once at commit, without repeats and
        // in the order they were first announced.
        QTest::addRow("committed, once per topic")
            << Script([=](Connection &c) {
                   Transaction t(c);
                   c.announce(stores);
                   c.announce(members);
                   c.announce(stores);
                   t.commit();
               })
            << QList<QStringList> {{stores, members}};
        // The inner commit emits nothing. The outer commit emits the inner guard's topics and its
        // own, in announcement order.
        QTest::addRow("an inner guard's commit waits for the outer one")
            << Script([=](Connection &c) {
                   Transaction outer(c);
                   {
                       Transaction inner(c);
                       c.announce(goods);
                       inner.commit();
                   }
                   c.announce(stores);
                   outer.commit();
               })
            << QList<QStringList> {{goods, stores}};
        // The guard is destroyed without a commit, so the transaction rolls back and nothing is
        // emitted.
        QTest::addRow("rolled back")
            << Script([=](Connection &c) {
                   Transaction t(c);
                   c.announce(stores);
               })
            << QList<QStringList> {};
        // An inner guard destroyed without committing makes the outer commit throw DbError, and
        // its topics are dropped as well.
        QTest::addRow("an inner guard rolled back")
            << Script([=](Connection &c) {
                   Transaction outer(c);
                   {
                       Transaction inner(c);
                       c.announce(stores);
                   }
                   c.announce(members);
                   QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
               })
            << QList<QStringList> {};
        // The inner guard commits, but the outer one is destroyed without a commit, so nothing is
        // emitted.
        QTest::addRow("an inner guard committed, the outer rolled back")
            << Script([=](Connection &c) {
                   Transaction outer(c);
                   Transaction inner(c);
                   c.announce(stores);
                   inner.commit();
               })
            << QList<QStringList> {};
    }

    void changesAreAnnouncedOnlyWhenCommitted()
    {
        QFETCH(Script, script);
        QFETCH(QList<QStringList>, expected);
        test::TestService service(test::currentBackend());
        Session session;
        Connection &c = session.conn();
        QList<QStringList> announced;
        bool announcedInsideATransaction = false;
        // The slot records each batch and whether the connection was still inside a transaction
        // when the signal arrived.
        connect(&session, &Session::changed, this, [&](const QStringList &topics) {
            announced << topics;
            announcedInsideATransaction |= c.inTransaction();
        });

        script(c);
        QCOMPARE(announced, expected);
        QVERIFY(!announcedInsideATransaction);

        // Nothing of the script lingers into the next posting.
        Transaction next(c);
        c.announce(QStringLiteral("employees"));
        next.commit();
        expected << QStringList {QStringLiteral("employees")};
        QCOMPARE(announced, expected);
    }

    void aWorkersChangeArrivesQueuedInTheReceiversThread()
    {
        test::TestService service(test::currentBackend());
        Session session;
        QObject receiver;
        QList<QStringList> announced;
        QList<QThread *> threads;
        // The receiver lives in the test's thread, so an emission from the worker is queued by the
        // automatic connection type.
        connect(&session, &Session::changed, &receiver, [&](const QStringList &topics) {
            announced << topics;
            threads << QThread::currentThread();
        });

        QVERIFY(test::runWorkstations(1, [&](int) {
            Connection &c = session.conn();
            Transaction t(c);
            c.announce(QStringLiteral("members"));
            t.commit();
        }) == 0);
        // Right after the worker ends, nothing has been delivered, because this thread's event
        // loop has not run yet.
        QVERIFY2(announced.isEmpty(), "delivered in the worker's thread");
        // QTRY_COMPARE spins the event loop until the queued batch arrives.
        QTRY_COMPARE(announced, QList<QStringList> {{QStringLiteral("members")}});
        QCOMPARE(threads, QList<QThread *> {QThread::currentThread()});
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
