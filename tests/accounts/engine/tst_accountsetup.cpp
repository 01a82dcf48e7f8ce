// What every start gives an account (its defaults, an administrator, the default category), the
// switch of the upgrade notice and the account's own row, on both back ends.

#include "tests/support/testservice.h"

#include "accounts/engine/phonebinding.h"
#include "accounts/engine/provisioning.h"
#include "accounts/engine/shopaccount.h"
#include "accounts/engine/upgradenotice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/util/md5.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <atomic>

using namespace tavelro;
using db::Sql;

namespace {

qint64 count(db::Connection &c, const Sql &sql)
{
    return c.GetRecordset(sql).integer(u"n");
}

// Rows per table of the account, to see what a run added.
QList<qint64> accountRows(db::Connection &c, qint64 userid)
{
    QList<qint64> rows;
    rows << count(c, Sql("select count(*) n from hy_jldanwei where userid=?", {userid}))
         << count(c, Sql("select count(*) n from hy_dxmoban where userid=?", {userid}))
         << count(c, Sql("select count(*) n from hy_quan where userid=?", {userid}))
         << count(c, Sql("select count(*) n from hy_shezhi where userid=?", {userid}))
         << count(c, Sql("select count(*) n from hy_xiaopiao where userid=?", {userid}))
         << count(c, Sql("select count(*) n from hy_yuangong where userid=?", {userid}))
         << count(c, Sql("select count(*) n from hy_hylei where userid=?", {userid}));
    return rows;
}

} // namespace

class TestAccountSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void newAccountGetsEverythingOnce();
    void changedDefaultsAreKept();
    void administratorOnlyForAnAccountWithoutEmployees();
    void onlyAnAccountThatLacksSomethingIsWritten();
    void upgradeAddsTheRedemptionDefaults();
    void upgradeNoticeSwitch();
    void accountRow();
};

void TestAccountSetup::newAccountGetsEverythingOnce()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;
    const qint64 userid = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
    // A bare account: only the rows the sign-up writes.
    for (const char *table : {"hy_jldanwei", "hy_dxmoban", "hy_quan", "hy_shezhi", "hy_xiaopiao", "hy_hylei"})
        main.ExecuteSql(Sql("delete from ") + Sql::identifier(QString::fromLatin1(table)) + Sql(" where userid=?", {userid}));
    main.Insert(QStringLiteral("hy_shangpin"), {{"userid", userid}, {"ming", QStringLiteral("洗车")}, {"jiru", QVariant()}});
    main.Insert(QStringLiteral("hy_shangpin"), {{"userid", userid}, {"ming", QStringLiteral("机油")}, {"jiru", 1}});

    accounts::provisionAccount(main, accounts, userid);
    const QList<qint64> first = accountRows(main, userid);
    QCOMPARE(first[2], 24);                                  // every right
    QCOMPARE(first[4], 1);                                   // one receipt row
    QCOMPARE(first[6], 1);                                   // 云签本
    QCOMPARE(first[1], count(main, Sql("select count(*) n from yqb_chushi.dxmoban")));
    QCOMPARE(first[3], count(main, Sql("select count(*) n from yqb_chushi.shezhi")));
    QCOMPARE(first[0], count(main, Sql("select count(*) n from yqb_chushi.jldanwei")));
    QCOMPARE(count(main, Sql("select count(*) n from hy_shangpin where userid=? and jiru=0", {userid})), 1);
    QCOMPARE(count(main, Sql("select count(*) n from hy_shangpin where userid=? and jiru=1", {userid})), 1);

    accounts::provisionAccount(main, accounts, userid);
    QCOMPARE(accountRows(main, userid), first);
}

void TestAccountSetup::changedDefaultsAreKept()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;
    const qint64 userid = service.userid;
    accounts::provisionAccount(main, accounts, userid);
    const QList<qint64> before = accountRows(main, userid);

    // An administrator withdrew a right, edited a template and the receipt, changed an option;
    // another right's row went missing.
    main.ExecuteSql(Sql("update hy_quan set quan=0 where ming='会员信息' and userid=?", {userid}));
    main.ExecuteSql(Sql("delete from hy_quan where ming='库存状况' and userid=?", {userid}));
    main.ExecuteSql(Sql("update hy_dxmoban set neirong='新内容', luokuan='本店' where ming='充值' and userid=?", {userid}));
    main.ExecuteSql(Sql("update hy_xiaopiao set beizhu='欢迎' where userid=?", {userid}));
    main.ExecuteSql(Sql("update hy_shezhi set canshu=1 where lei='duihuan' and userid=?", {userid}));

    accounts::provisionAccount(main, accounts, userid);
    QCOMPARE(accountRows(main, userid), before);
    QCOMPARE(main.GetRecordset(Sql("select quan from hy_quan where ming='会员信息' and userid=?", {userid})).integer(u"quan"), 0);
    QCOMPARE(main.GetRecordset(Sql("select quan from hy_quan where ming='库存状况' and userid=?", {userid})).integer(u"quan"), 1);
    QCOMPARE(main.GetRecordset(Sql("select neirong from hy_dxmoban where ming='充值' and userid=?", {userid})).text(u"neirong"),
             QStringLiteral("新内容"));
    QCOMPARE(main.GetRecordset(Sql("select beizhu from hy_xiaopiao where userid=?", {userid})).text(u"beizhu"),
             QStringLiteral("欢迎"));
}

void TestAccountSetup::administratorOnlyForAnAccountWithoutEmployees()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;

    // An account with employees gets no second administrator.
    accounts::provisionAccount(main, accounts, service.userid);
    QCOMPARE(count(main, Sql("select count(*) n from hy_yuangong where userid=?", {service.userid})), 1);

    // Without a store the administrator waits in store 0; with one it goes to the first.
    const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
    main.ExecuteSql(Sql("delete from hy_yuangong where userid=?", {other}));
    accounts::provisionAccount(main, accounts, other);
    db::Recordset admin = main.GetRecordset(Sql("select * from hy_yuangong where userid=?", {other}));
    QCOMPARE(admin.size(), 1);
    QCOMPARE(admin.text(u"bianhao"), QStringLiteral("pelto"));
    QCOMPARE(admin.text(u"ming"), QStringLiteral("pelto"));
    QCOMPARE(admin.text(u"mima"), CMd5::HexDigest(QStringLiteral("pelto")));
    QCOMPARE(admin.text(u"jibie"), QStringLiteral("系统管理员"));
    QCOMPARE(admin.text(u"tel"), QStringLiteral("13900000000"));
    QCOMPARE(admin.integer(u"did"), 0);

    main.ExecuteSql(Sql("delete from hy_yuangong where userid=?", {other}));
    const qint64 did = main.Insert(QStringLiteral("hy_dian"), {{"userid", other}, {"ming", QStringLiteral("分店")}});
    accounts::provisionAccount(main, accounts, other);
    QCOMPARE(main.GetRecordset(Sql("select did from hy_yuangong where userid=?", {other})).integer(u"did"), did);
}

// An account that lacks nothing, as at every start but its first, is only read: the start goes on
// while the check of the embedded file beside it still reads, where a write waits for the check's
// verdict. Each thing an account may lack, taken away alone, is given back.
void TestAccountSetup::onlyAnAccountThatLacksSomethingIsWritten()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;
    const qint64 userid = service.userid;
    accounts::provisionAccount(main, accounts, userid);
    accounts::ensureBindingPromptSwitch(main, userid);
    const QList<qint64> complete = accountRows(main, userid);

    if (test::currentBackend() == db::Backend::Sqlite) {
        const QString file = db::DbConfig::current().embeddedFile();
        // This connection holds the file alone, so the check waits for it until it gives up.
        QVERIFY(main.Connect());
        QSqlQuery hold(main.handle());
        QVERIFY(hold.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE"))
                && hold.exec(QStringLiteral("COMMIT")));
        std::atomic<bool> gaveUp { false };
        db::QuickCheckBeside check(file, std::chrono::seconds(30));
        QObject::connect(
            &check, &db::QuickCheckBeside::couldNotRun, &check, [&] { gaveUp = true; },
            Qt::DirectConnection);
        check.start();
        accounts::provisionAccount(main, accounts, userid);
        QVERIFY2(!gaveUp, "the provisioning waited for the check's verdict");
        // The phone binding's prompt, which opens at every start, as well.
        accounts::ensureBindingPromptSwitch(main, userid);
        QVERIFY2(!gaveUp, "the binding prompt waited for the check's verdict");
        {
            QSqlDatabase other
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(file);
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(other.open());
            QVERIFY2(!QSqlQuery(other).exec(QStringLiteral("select count(*) from hy_dian")),
                     "the check was not held");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(hold.exec(QStringLiteral("PRAGMA locking_mode=NORMAL")));
        QVERIFY(hold.exec(QStringLiteral("select count(*) from hy_dian")));
    }

    struct Lack
    {
        const char *what;
        Sql takeAway;
    };
    const Lack lacks[] = {
        { "a unit",
          Sql("delete from hy_jldanwei where userid=? and danwei=(select min(danwei) from"
              " hy_jldanwei where userid=?)",
              { userid, userid }) },
        { "a template", Sql("delete from hy_dxmoban where userid=? and ming='充值'", { userid }) },
        { "a right", Sql("delete from hy_quan where userid=? and ming='库存状况'", { userid }) },
        { "an option",
          Sql("delete from hy_shezhi where sid=(select min(sid) from hy_shezhi where userid=?)",
              { userid }) },
        { "the receipt settings", Sql("delete from hy_xiaopiao where userid=?", { userid }) },
        { "every employee", Sql("delete from hy_yuangong where userid=?", { userid }) },
        { "the default category",
          Sql("delete from hy_hylei where userid=? and ming='云签本'", { userid }) },
        { "a goods' stock flag",
          Sql("insert into hy_shangpin (userid,ming,jiru) values (?,'洗车',null)", { userid }) },
    };
    for (const Lack &lack : lacks) {
        QVERIFY2(main.ExecuteSql(lack.takeAway) == 1, lack.what);
        accounts::provisionAccount(main, accounts, userid);
        QVERIFY2(accountRows(main, userid) == complete, lack.what);
        QVERIFY2(count(main,
                       Sql("select count(*) n from hy_shangpin where jiru is null and userid=?",
                           { userid }))
                     == 0,
                 lack.what);
    }
}

void TestAccountSetup::upgradeAddsTheRedemptionDefaults()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnChushi initial;
    const qint64 userid = service.userid;
    main.ExecuteSql(Sql("delete from yqb_chushi.shezhi where lei='duihuan'"));
    main.ExecuteSql(Sql("delete from yqb_chushi.dxmoban where ming='兑换'"));
    main.ExecuteSql(Sql("delete from hy_dxmoban where ming='兑换' and userid=?", {userid}));

    accounts::upgradeData(initial, main, userid);
    QCOMPARE(count(main, Sql("select count(*) n from yqb_chushi.shezhi where lei='duihuan' and ming='兑换发送短信' and canshu=0")), 1);
    db::Recordset defaults = main.GetRecordset(Sql("select * from yqb_chushi.dxmoban where ming='兑换'"));
    QCOMPARE(defaults.text(u"luokuan"), QStringLiteral("默认"));
    QCOMPARE(defaults.text(u"neirong"), QStringLiteral("尊敬的{客户},您于{时间}在本店兑换{兑换积分}积分,还剩{剩余积分}积分"));
    db::Recordset own = main.GetRecordset(Sql("select * from hy_dxmoban where ming='兑换' and userid=?", {userid}));
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.text(u"luokuan"), QString());

    // Once the defaults hold the rows, nothing is written again.
    accounts::upgradeData(initial, main, userid);
    QCOMPARE(count(main, Sql("select count(*) n from yqb_chushi.dxmoban where ming='兑换'")), 1);
}

void TestAccountSetup::upgradeNoticeSwitch()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;
    const qint64 userid = service.userid;
    const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
    auto switchRows = [&](qint64 account) {
        return count(main, Sql("select count(*) n from hy_tishi where lei='升级' and userid=?", {account}));
    };
    main.ExecuteSql(Sql("delete from hy_tishi where lei='升级'"));

    // Silencing before the start-up's first check makes the row; the check then finds it.
    QVERIFY(!accounts::upgradeNoticeSilenced(main, userid));
    accounts::setUpgradeNoticeSilenced(main, userid, true);
    QCOMPARE(switchRows(userid), 1);
    QVERIFY(accounts::upgradeNoticeSilenced(main, userid));
    QVERIFY(!accounts::upgradeNoticeAllowed(main, userid));
    accounts::setUpgradeNoticeSilenced(main, userid, false);
    QVERIFY(accounts::upgradeNoticeAllowed(main, userid));
    QCOMPARE(switchRows(userid), 1);

    // The other account's first check makes its own row, off.
    QCOMPARE(switchRows(other), 0);
    QVERIFY(accounts::upgradeNoticeAllowed(main, other));
    QCOMPARE(switchRows(other), 1);
    QVERIFY(!accounts::upgradeNoticeSilenced(main, other));

    main.ExecuteSql(Sql("update yonghu.shengji set banben=2010,qiangzhi=1,beizhu='新版' where ming='青禾坊云签本'"));
    const accounts::PublishedVersion published = accounts::readPublishedVersion(accounts);
    QCOMPARE(published.version, 2010);
    QVERIFY(published.forced);
    QCOMPARE(published.notes, QStringLiteral("新版"));
    main.ExecuteSql(Sql("delete from yonghu.shengji where ming='青禾坊云签本'"));
    QVERIFY_THROWS_EXCEPTION(db::DbError, accounts::readPublishedVersion(accounts));
}

void TestAccountSetup::accountRow()
{
    test::TestService service(test::currentBackend());
    db::CAdoConnYonghu accounts;
    const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
    accounts.ExecuteSql(Sql("update yonghu set ming=? where yhid=?", {QStringLiteral("二号店"), other}));

    QVERIFY(accounts::accountExists(accounts, other));
    QCOMPARE(accounts::accountName(accounts, other), QStringLiteral("二号店"));
    QCOMPARE(accounts::accountPhone(accounts, other), QStringLiteral("13900000000"));
    QVERIFY(!accounts::accountExists(accounts, other + 1000));
    QCOMPARE(accounts::accountName(accounts, other + 1000), QString());
    QCOMPARE(accounts::accountPhone(accounts, other + 1000), QString());
}

QTEST_GUILESS_MAIN(TestAccountSetup)
#include "tst_accountsetup.moc"
