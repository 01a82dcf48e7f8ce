// The account's stock of text messages as the workstation spends it: one at a time, never below
// zero, and only its own account's. On both back ends.

#include "tests/support/testservice.h"

#include "accounts/engine/messagestock.h"

#include "foundation/db/adoconn.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestMessageStock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void spendsDownToZero()
    {
        test::TestService service(test::currentBackend());
        db::CAdoConnDuanxin sms;
        const qint64 userid = service.userid;
        const qint64 other = service.addAccount(u"shop2"_s, u"13900000000"_s);
        auto stock = [&](qint64 account) {
            return sms.GetRecordset(db::Sql("select shu from cangku where yhid=?", { account }))
                .integer(u"shu");
        };
        sms.ExecuteSql(db::Sql("update cangku set shu=2 where yhid=?", { userid }));
        const qint64 othersStock = stock(other);

        QVERIFY(accounts::messageLeft(sms, userid));
        QVERIFY(accounts::takeOneMessage(sms, userid));
        QVERIFY(accounts::takeOneMessage(sms, userid));
        QCOMPARE(stock(userid), 0);
        QVERIFY(!accounts::messageLeft(sms, userid));
        QVERIFY(!accounts::takeOneMessage(sms, userid));
        QCOMPARE(stock(userid), 0);
        QCOMPARE(stock(other), othersStock);

        // An account without a stock row has nothing to spend.
        sms.ExecuteSql(db::Sql("delete from cangku where yhid=?", { other }));
        QVERIFY(!accounts::messageLeft(sms, other));
        QVERIFY(!accounts::takeOneMessage(sms, other));
    }
};

QTEST_GUILESS_MAIN(TestMessageStock)
#include "tst_messagestock.moc"
