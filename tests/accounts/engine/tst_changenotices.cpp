// What the stores and employees logic announces: each committed change of a store or an employee
// reaches the session once, under its kind; a refused change and a rolled back one reach nobody.
// On both back ends.

#include "tests/support/testservice.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/stores.h"
#include "accounts/engine/topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "foundation/session/session.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    Fixture()
        : service(test::currentBackend())
    {
        session.setUserid(service.userid);
        session.setStoreId(service.did);
        branch = accounts::addStore(session.conn(), service.userid, { u"分店"_s, {}, {} }).did;
        spare = accounts::addStore(session.conn(), service.userid, { u"空店"_s, {}, {} }).did;
        clerk = accounts::addEmployee(session.conn(), service.userid, clerkFields()).ygid;
    }

    accounts::EmployeeFields clerkFields() const
    {
        return { u"0001"_s, u"123456"_s, u"营业员"_s, {}, u"13800000001"_s, {}, u"分店"_s, false };
    }

    test::TestService service;
    Session session;
    qint64 branch = 0; // the clerk's store
    qint64 spare = 0; // a store nothing refers to
    qint64 clerk = 0;
};

using Write = std::function<void(Fixture &)>;

} // namespace

Q_DECLARE_METATYPE(Write)

class TestChangeNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void eachCommittedChangeIsAnnounced_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QStringList>("topics"); // empty: nothing announced
        const QStringList stores { accounts::topics::Stores };
        const QStringList employees { accounts::topics::Employees };
        QTest::newRow("store added") << Write([](Fixture &f) {
            accounts::addStore(f.session.conn(), f.service.userid, { u"新店"_s, {}, {} });
        }) << stores;
        QTest::newRow("store name taken") << Write([](Fixture &f) {
            accounts::addStore(f.session.conn(), f.service.userid, { u"分店"_s, {}, {} });
        }) << QStringList();
        QTest::newRow("store edited") << Write([](Fixture &f) {
            accounts::editStore(f.session.conn(), f.service.userid, f.branch,
                                { u"改名店"_s, {}, {} });
        }) << stores;
        QTest::newRow("missing store edited") << Write([](Fixture &f) {
            accounts::editStore(f.session.conn(), f.service.userid, 999999,
                                { u"改名店"_s, {}, {} });
        }) << QStringList();
        QTest::newRow("workstation bound") << Write([](Fixture &f) {
            accounts::bindStore(f.session.conn(), f.service.userid, { u"分店"_s, {}, {} },
                                u"WS-2"_s);
        }) << stores;
        QTest::newRow("store deleted") << Write([](Fixture &f) {
            accounts::deleteStore(f.session.conn(), f.service.userid, f.spare, f.service.did);
        }) << stores;
        QTest::newRow("employee deleted") << Write([](Fixture &f) {
            accounts::deleteEmployee(f.session.conn(), f.service.userid, f.clerk);
        }) << employees;
        QTest::newRow("referenced store kept") << Write([](Fixture &f) {
            accounts::deleteStore(f.session.conn(), f.service.userid, f.branch, f.service.did);
        }) << QStringList();
        QTest::newRow("employee added") << Write([](Fixture &f) {
            accounts::EmployeeFields fields = f.clerkFields();
            fields.bianhao = u"0002"_s;
            fields.ming = u"收银员"_s;
            accounts::addEmployee(f.session.conn(), f.service.userid, fields);
        }) << employees;
        QTest::newRow("employee number taken") << Write([](Fixture &f) {
            accounts::addEmployee(f.session.conn(), f.service.userid, f.clerkFields());
        }) << QStringList();
        QTest::newRow("employee edited") << Write([](Fixture &f) {
            accounts::EmployeeFields fields = f.clerkFields();
            fields.dizhi = u"新地址"_s;
            accounts::editEmployee(f.session.conn(), f.service.userid, f.clerk, fields, fields.tel);
        }) << employees;
        QTest::newRow("phone bound") << Write([](Fixture &f) {
            accounts::bindEmployeePhone(f.session.conn(), f.service.userid, f.clerk,
                                        u"13800000002"_s, u"13800000001"_s);
        }) << employees;
        QTest::newRow("phone unbound") << Write([](Fixture &f) {
            accounts::unbindEmployeePhone(f.session.conn(), f.service.userid, f.clerk);
        }) << employees;
    }
    void eachCommittedChangeIsAnnounced()
    {
        QFETCH(Write, write);
        QFETCH(QStringList, topics);
        Fixture f;
        QSignalSpy changed(&f.session, &Session::changed);
        write(f);
        QCOMPARE(changed.size(), topics.isEmpty() ? 0 : 1);
        if (!topics.isEmpty())
            QCOMPARE(changed.first().first().toStringList(), topics);
    }

    // A store added inside a posting is announced with the posting's commit, and never when the
    // posting rolls back.
    void anAddInsideAPostingWaitsForItsEnd()
    {
        Fixture f;
        QSignalSpy changed(&f.session, &Session::changed);
        {
            db::Transaction posting(f.session.conn());
            QVERIFY(accounts::addStore(f.session.conn(), f.service.userid, { u"未成店"_s, {}, {} })
                        .ok());
        }
        QCOMPARE(changed.size(), 0);
        {
            db::Transaction posting(f.session.conn());
            QVERIFY(
                accounts::addStore(f.session.conn(), f.service.userid, { u"新店"_s, {}, {} }).ok());
            QCOMPARE(changed.size(), 0);
            posting.commit();
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toStringList(), QStringList { accounts::topics::Stores });
    }
};

QTEST_GUILESS_MAIN(TestChangeNotices)
#include "tst_changenotices.moc"
