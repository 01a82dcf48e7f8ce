// A delete and a posting that adds a use of the deleted record, on two workstations at once (and
// the void of a renewal beside a sale of its uses): the test runs one side and holds its
// transaction open, a worker process runs the other side into it, and only then does the test
// commit. Whichever comes first wins and the other refuses with its own text; nothing is left
// naming a record that is gone, no card below nothing, and stock agrees with its movements. The
// worker is seen waiting for the test's lock (or done) before the commit, so each order of the two
// is met for certain.

#include "deleterace.h"
#include "workerprocess.h"

#include "tests/support/testservice.h"

#include <QDeadlineTimer>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString kInUse = u"无法完成删除,至少有一条信息与其关联!"_s;

// Until the worker waits for a lock the test holds, or has finished; what it printed meanwhile
// goes to `output`.
bool workerWaitsOrEnded(QProcess &worker, db::Backend backend, QByteArray &output)
{
    if (!test::waitForLine(worker, output, "ready"))
        return false;
    if (backend == db::Backend::Sqlite) {
        // It tells when it starts to wait for the write lock held here.
        return test::waitForLine(worker, output, "waiting")
            || worker.state() == QProcess::NotRunning;
    }
    const QDeadlineTimer deadline(30000);
    db::CAdoConn watcher;
    while (!deadline.hasExpired()) {
        if (worker.state() == QProcess::NotRunning)
            return true;
        if (test::lockWaiters(watcher) > 0)
            return true;
        worker.waitForFinished(20);
    }
    return false;
}

} // namespace

class TestDeleteRace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void firstOneWins_data()
    {
        QTest::addColumn<QString>("record"); // the kind of record deleted
        QTest::addColumn<QString>("posting"); // what names (or changes) it meanwhile
        QTest::addColumn<bool>("postingFirst");
        QTest::addColumn<QString>("postingAnswer");
        QTest::addColumn<QString>("deleteAnswer");
        struct Race
        {
            const char *record;
            const char *posting;
            QString postingRefused; // the posting's answer when the delete came first
            QString deleteRefused; // the delete's answer when the posting came first
        };
        const Race races[] = {
            { "member", "recharge", members::kNoMember, kInUse },
            { "goods", "purchase", u"错误:第1行,竞货不存在或已被删除!"_s, kInUse },
            { "goods", "counted card type", members::kCardTypeNoGoods, kInUse },
            // A change names nothing new: the delete goes through after it.
            { "goods", "goods edited", goods::kGoodsMissing, QString() },
            { "store", "purchase into store", goods::kNoStore, kInUse },
            { "store", "recharge in store", accounts::kStoreMissing, kInUse },
            { "store", "employee in store", accounts::kStoreMissing, kInUse },
            { "store", "goods in store", goods::kGoodsStoreMissing, kInUse },
            { "cardtype", "card issued", members::kNoCardType, kInUse },
            { "cardtype", "card moved", members::kNoCardType, kInUse },
            { "cardtype", "card type edited", members::kCardTypeMissing, QString() },
            { "employee", "recharge by seller", accounts::kEmployeeMissing, kInUse },
            { "employee", "timing by seller", accounts::kEmployeeMissing, kInUse },
            // A card whose salesperson is gone is issued without one.
            { "employee", "salesperson", QString(), kInUse },
            { "category", "goods in category", goods::kGoodsCategoryEmpty, goods::kCategoryInUse },
            // The reset keeps no unit because goods use it: both go through, in either order.
            { "unit", "goods with unit", QString(), QString() },
            // The void takes back the renewal's 10 uses, the sale spends them: one of the two.
            { "renewal", "sale of the last uses", cashdesk::kSaleUsesShort,
              members::kUsesBelowRenewal },
        };
        for (const Race &r : races) {
            for (bool postingFirst : { true, false }) {
                QTest::addRow("%s, %s %s", r.record, r.posting, postingFirst ? "first" : "second")
                    << QString::fromLatin1(r.record) << QString::fromLatin1(r.posting)
                    << postingFirst << (postingFirst ? QString() : r.postingRefused)
                    << (postingFirst ? r.deleteRefused : QString());
            }
        }
    }
    void firstOneWins()
    {
        QFETCH(QString, record);
        QFETCH(QString, posting);
        QFETCH(bool, postingFirst);
        QFETCH(QString, postingAnswer);
        QFETCH(QString, deleteAnswer);
        test::TestService service(test::currentBackend());
        db::CAdoConn conn;
        QCOMPARE(test::race::prepare(conn, service.userid), QString());

        std::unique_ptr<QProcess> worker;
        QByteArray output;
        {
            db::Transaction held(conn);
            const QString first = postingFirst ? test::race::use(conn, service.userid, posting)
                                               : test::race::remove(conn, service.userid, record);
            QCOMPARE(first, postingFirst ? postingAnswer : deleteAnswer);
            worker = test::startWorker(service, u"race"_s,
                                       { service.databaseSetting(), QString::number(service.userid),
                                         postingFirst ? u"delete"_s : u"use"_s,
                                         postingFirst ? record : posting });
            QVERIFY2(workerWaitsOrEnded(*worker, service.backend(), output), output.constData());
            held.commit();
        }
        QVERIFY(worker->state() == QProcess::NotRunning || worker->waitForFinished(30000));
        output += worker->readAll();
        const QString second = postingFirst ? deleteAnswer : postingAnswer;
        QCOMPARE(test::resultLine(output),
                 second.isEmpty() ? u"ok"_s : u"refused: "_s + second);
        QCOMPARE(test::race::damage(conn, service.userid), 0);
    }
};

QTEST_GUILESS_MAIN(TestDeleteRace)
#include "tst_deleterace.moc"
