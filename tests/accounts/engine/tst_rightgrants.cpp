// The rights an account grants its ordinary operators, as the logic reads and writes them: the
// operator's level and the account's row decide, and a saved refusal holds. On both back ends.

#include "tests/support/shop.h"

#include "accounts/engine/rights.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/rightscatalog.h"
#include "foundation/session/session.h"

#include <QSqlQuery>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString kAdmin = u"系统管理员"_s;
const QString kOrdinary = u"一般用户"_s;
const QString kStores = u"门店信息"_s;
const QString kEmployees = u"员工用户信息"_s;

using Fixture = test::Shop;

} // namespace

class TestRightGrants : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void rightFollowsLevelAndRow_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: no row
        QTest::addColumn<bool>("grant");
        QTest::addRow("administrator without a row") << kAdmin << -1 << true;
        QTest::addRow("administrator with a refusing row") << kAdmin << 0 << true;
        QTest::addRow("ordinary, granted") << kOrdinary << 1 << true;
        QTest::addRow("ordinary, refused") << kOrdinary << 0 << false;
        QTest::addRow("ordinary without a row") << kOrdinary << -1 << false;
        QTest::addRow("empty level without a row") << QString() << -1 << false;
        QTest::addRow("empty level, granted") << QString() << 1 << true;
        QTest::addRow("unknown level, refused") << u"店长"_s << 0 << false;
        QTest::addRow("administrator's text with a blank") << u"系统管理员 "_s << -1 << false;
    }
    void rightFollowsLevelAndRow()
    {
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, grant);
        Fixture f;
        f.setRight(kStores, quan);
        const Operator op { 1, u"0001"_s, level };
        QCOMPARE(accounts::rightGranted(f.conn, f.service.userid, op, kStores), grant);
        // Another right's row does not stand in for this one.
        f.setRight(kEmployees, 1);
        QCOMPARE(accounts::rightGranted(f.conn, f.service.userid, op, kStores), grant);
    }

    void aWithdrawnRightStaysWithdrawn()
    {
        Fixture f;
        const qint64 userid = f.service.userid;
        const Operator ordinary { 1, u"0001"_s, kOrdinary };
        const auto granted = [&](db::Connection &c, const QString &right) {
            return accounts::rightGranted(c, userid, ordinary, right);
        };
        QMap<QString, bool> all;
        for (const QString &right : rights::names())
            all.insert(right, true);
        accounts::saveRights(f.conn, userid, all);
        QVERIFY(granted(f.conn, kStores));

        all[kStores] = false;
        accounts::saveRights(f.conn, userid, all);
        QVERIFY(!granted(f.conn, kStores));
        // Checked again later, on another connection, it is still refused; the others stay granted.
        db::CAdoConn later;
        QVERIFY(!granted(later, kStores));
        QVERIFY(granted(later, kEmployees));
        QVERIFY(accounts::rightGranted(later, userid, { 1, u"pelto"_s, kAdmin }, kStores));
    }

    // A misspelt right would refuse every ordinary operator without a word: it is a fault, for the
    // administrator too, so that any test that passes through the check sees it.
    void aRightNobodyRegisteredIsAFault_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addRow("administrator") << kAdmin;
        QTest::addRow("ordinary") << kOrdinary;
    }
    void aRightNobodyRegisteredIsAFault()
    {
        QFETCH(QString, level);
        Fixture f;
        const QString misspelt = u"门店信"_s;
        f.setRight(misspelt, 1);
        QVERIFY_THROWS_EXCEPTION(
            rights::UnknownRight,
            accounts::rightGranted(f.conn, f.service.userid, { 1, u"0001"_s, level }, misspelt));
    }

    // A check the database cannot answer is no answer: it fails rather than refuse or grant.
    void anUnreadableRightThrows()
    {
        Fixture f;
        f.conn.ExecuteSql(db::Sql("delete from hy_quan where userid=?", { f.service.userid }));
        QSqlQuery q(f.conn.handle());
        QVERIFY(q.exec(f.conn.nativeText(u"alter table hy_quan rename to hy_quan_gone"_s)));
        QVERIFY_THROWS_EXCEPTION(
            db::DbError,
            accounts::rightGranted(f.conn, f.service.userid, { 1, u"0001"_s, kOrdinary }, kStores));
    }
};

QTEST_GUILESS_MAIN(TestRightGrants)
#include "tst_rightgrants.moc"
