// What every start gives an account (its defaults, an administrator, the default category) and
// the version check at its end, on both back ends.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include "shell/provisioning.h"
#include "shell/shengjidlg.h"
#include "shell/tavelroapp.h"
#include "shell/versioncheck.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/paths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tavelro;
using db::Sql;

namespace {


// The query must name its single count column n, since the result is read back through
// integer(u"n").
qint64 count(db::Connection &c, const Sql &sql)
{
    return c.GetRecordset(sql).integer(u"n");
}

// Rows per table of the account, to see what a run added.
QList<qint64> accountRows(db::Connection &c, qint64 userid)
{
    // The order is fixed, and tests index into it: 0 jldanwei, 1 dxmoban, 2 quan, 3 shezhi, 4
    // xiaopiao, 5 yuangong, 6 hylei.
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

// Closes the application's connections before the service they point at goes away.
struct AppConnections
{
    // Each test declares this after its TestService, so it is destroyed first and theApp.Reset
    // runs while the service still exists.
    ~AppConnections() { theApp.Reset(); }
};

// An update, so the row for this program name must already exist in yonghu.shengji.
void publish(db::Connection &c, int version, int forced, const QString &notes)
{
    c.ExecuteSql(Sql("update yonghu.shengji set banben=?,qiangzhi=?,beizhu=? where ming='青禾坊云签本'",
                     {version, forced, notes}));
}

} // namespace

class TestProvisioning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init()
    {
        test::skipRowWithoutServer();
        // theApp is reset before and after each test, so no connection or setting on it carries
        // from one row to the next.
        theApp.Reset();
    }
    void cleanup() { theApp.Reset(); }

    void newAccountGetsEverythingOnce();
    void changedDefaultsAreKept();
    void administratorOnlyForAnAccountWithoutEmployees();
    void upgradeAddsTheRedemptionDefaults();
    void startupVersionCheck_data();
    void startupVersionCheck();
    void menuVersionCheck();
    void noticeSwitchAndMissingProgram();
};

void TestProvisioning::newAccountGetsEverythingOnce()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;
    const qint64 userid = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
    // A bare account: only the rows the sign-up writes.
    for (const char *table : {"hy_jldanwei", "hy_dxmoban", "hy_quan", "hy_shezhi", "hy_xiaopiao", "hy_hylei"})
        main.ExecuteSql(Sql("delete from ") + Sql::identifier(QString::fromLatin1(table)) + Sql(" where userid=?", {userid}));
    // One goods row has jiru null and one has 1. The counts after provisioning expect one at 0 and
    // one at 1, so the null must become 0 while the 1 stays.
    main.Insert(QStringLiteral("hy_shangpin"), {{"userid", userid}, {"ming", QStringLiteral("洗车")}, {"jiru", QVariant()}});
    main.Insert(QStringLiteral("hy_shangpin"), {{"userid", userid}, {"ming", QStringLiteral("机油")}, {"jiru", 1}});

    shell::provisionAccount(main, accounts, userid);
    const QList<qint64> first = accountRows(main, userid);
    // The templates, options and units must match the row counts of the yqb_chushi default tables,
    // so every default is copied to the account.
    QCOMPARE(first[2], 24);                                  // every right
    QCOMPARE(first[4], 1);                                   // one receipt row
    QCOMPARE(first[6], 1);                                   // 云签本
    QCOMPARE(first[1], count(main, Sql("select count(*) n from yqb_chushi.dxmoban")));
    QCOMPARE(first[3], count(main, Sql("select count(*) n from yqb_chushi.shezhi")));
    QCOMPARE(first[0], count(main, Sql("select count(*) n from yqb_chushi.jldanwei")));
    QCOMPARE(count(main, Sql("select count(*) n from hy_shangpin where userid=? and jiru=0", {userid})), 1);
    QCOMPARE(count(main, Sql("select count(*) n from hy_shangpin where userid=? and jiru=1", {userid})), 1);

    // A second run must leave all seven counts unchanged.
    shell::provisionAccount(main, accounts, userid);
    QCOMPARE(accountRows(main, userid), first);
}

void TestProvisioning::changedDefaultsAreKept()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;
    const qint64 userid = service.userid;
    shell::provisionAccount(main, accounts, userid);
    const QList<qint64> before = accountRows(main, userid);

    // An administrator withdrew a right, edited a template and the receipt, changed an option;
    // another right's row went missing.
    main.ExecuteSql(Sql("update hy_quan set quan=0 where ming='会员信息' and userid=?", {userid}));
    main.ExecuteSql(Sql("delete from hy_quan where ming='库存状况' and userid=?", {userid}));
    main.ExecuteSql(Sql("update hy_dxmoban set neirong='新内容', luokuan='本店' where ming='充值' and userid=?", {userid}));
    main.ExecuteSql(Sql("update hy_xiaopiao set beizhu='欢迎' where userid=?", {userid}));
    main.ExecuteSql(Sql("update hy_shezhi set canshu=1 where lei='duihuan' and userid=?", {userid}));

    shell::provisionAccount(main, accounts, userid);
    // The counts equal those before the edits even though a right's row was deleted. That row was
    // therefore written again, with quan 1, while the edited rows keep their values.
    QCOMPARE(accountRows(main, userid), before);
    QCOMPARE(main.GetRecordset(Sql("select quan from hy_quan where ming='会员信息' and userid=?", {userid})).integer(u"quan"), 0);
    QCOMPARE(main.GetRecordset(Sql("select quan from hy_quan where ming='库存状况' and userid=?", {userid})).integer(u"quan"), 1);
    QCOMPARE(main.GetRecordset(Sql("select neirong from hy_dxmoban where ming='充值' and userid=?", {userid})).text(u"neirong"),
             QStringLiteral("新内容"));
    QCOMPARE(main.GetRecordset(Sql("select beizhu from hy_xiaopiao where userid=?", {userid})).text(u"beizhu"),
             QStringLiteral("欢迎"));
}

void TestProvisioning::administratorOnlyForAnAccountWithoutEmployees()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnYonghu accounts;

    // An account with employees gets no second administrator.
    shell::provisionAccount(main, accounts, service.userid);
    // The service's account already has one employee, and provisioning leaves it at one.
    QCOMPARE(count(main, Sql("select count(*) n from hy_yuangong where userid=?", {service.userid})), 1);

    // Without a store the administrator waits in store 0; with one it goes to the first.
    const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
    main.ExecuteSql(Sql("delete from hy_yuangong where userid=?", {other}));
    shell::provisionAccount(main, accounts, other);
    db::Recordset admin = main.GetRecordset(Sql("select * from hy_yuangong where userid=?", {other}));
    QCOMPARE(admin.size(), 1);
    QCOMPARE(admin.text(u"bianhao"), QStringLiteral("pelto"));
    QCOMPARE(admin.text(u"ming"), QStringLiteral("pelto"));
    // The password is stored as CMd5::HexDigest of the number, not as the number itself.
    QCOMPARE(admin.text(u"mima"), CMd5::HexDigest(QStringLiteral("pelto")));
    QCOMPARE(admin.text(u"jibie"), QStringLiteral("系统管理员"));
    QCOMPARE(admin.text(u"tel"), QStringLiteral("13900000000"));
    QCOMPARE(admin.integer(u"did"), 0);

    main.ExecuteSql(Sql("delete from hy_yuangong where userid=?", {other}));
    // Insert returns the new store's id, and the administrator must then be placed in that store.
    const qint64 did = main.Insert(QStringLiteral("hy_dian"), {{"userid", other}, {"ming", QStringLiteral("分店")}});
    shell::provisionAccount(main, accounts, other);
    QCOMPARE(main.GetRecordset(Sql("select did from hy_yuangong where userid=?", {other})).integer(u"did"), did);
}

void TestProvisioning::upgradeAddsTheRedemptionDefaults()
{
    test::TestService service(test::currentBackend());
    db::CAdoConn main;
    db::CAdoConnChushi initial;
    const qint64 userid = service.userid;
    // Removing the redemption option and template from the defaults and from the account sets up
    // data as it stood before the upgrade.
    main.ExecuteSql(Sql("delete from yqb_chushi.shezhi where lei='duihuan'"));
    main.ExecuteSql(Sql("delete from yqb_chushi.dxmoban where ming='兑换'"));
    main.ExecuteSql(Sql("delete from hy_dxmoban where ming='兑换' and userid=?", {userid}));

    shell::upgradeData(initial, main, userid);
    QCOMPARE(count(main, Sql("select count(*) n from yqb_chushi.shezhi where lei='duihuan' and ming='兑换发送短信' and canshu=0")), 1);
    db::Recordset defaults = main.GetRecordset(Sql("select * from yqb_chushi.dxmoban where ming='兑换'"));
    QCOMPARE(defaults.text(u"luokuan"), QStringLiteral("默认"));
    QCOMPARE(defaults.text(u"neirong"), QStringLiteral("尊敬的{客户},您于{时间}在本店兑换{兑换积分}积分,还剩{剩余积分}积分"));
    db::Recordset own = main.GetRecordset(Sql("select * from hy_dxmoban where ming='兑换' and userid=?", {userid}));
    QCOMPARE(own.size(), 1);
    // The account's own copy has no luokuan text, unlike the default row.
    QCOMPARE(own.text(u"luokuan"), QString());

    // Once the defaults hold the rows, nothing is written again.
    shell::upgradeData(initial, main, userid);
    // The second run finds the default present and adds no second row.
    QCOMPARE(count(main, Sql("select count(*) n from yqb_chushi.dxmoban where ming='兑换'")), 1);
}

void TestProvisioning::startupVersionCheck_data()
{
    QTest::addColumn<int>("published");
    QTest::addColumn<int>("forced");
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<bool>("upgraderStarted");
    QTest::addColumn<bool>("noticeShown");

    // In the "newer" rows, an unforced version shows the notice unless silenced. A forced one
    // starts the upgrader and exits with 0 even when silenced. An older forced version does
    // nothing.
    QTest::newRow("current") << 2007 << 0 << false << false << false;
    QTest::newRow("older forced") << 2006 << 1 << false << false << false;
    QTest::newRow("newer") << 2008 << 0 << false << false << true;
    QTest::newRow("newer, silenced") << 2008 << 0 << true << false << false;
    QTest::newRow("newer forced, silenced") << 2008 << 1 << true << true << false;
}

void TestProvisioning::startupVersionCheck()
{
    QFETCH(int, published);
    QFETCH(int, forced);
    QFETCH(bool, silenced);
    QFETCH(bool, upgraderStarted);
    QFETCH(bool, noticeShown);

    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    // Any program beside this one stands in for the upgrade program.
    platform::setSetting(QStringLiteral("UpgradeProgram"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    theApp.m_strUserid = QString::number(service.userid);
    publish(theApp.conn(), published, forced, QStringLiteral("修正了若干问题"));
    if (silenced)
        shell::setUpgradeNoticeSilenced(theApp.conn(), service.userid, true);

    // CheckVersion may end through platform::ProcessExit. Catching it lets the test read the seams
    // afterwards. m_nNewVersion must hold the published number in every row.
    theApp.m_nVersion = shell::ProgramVersion;
    try {
        theApp.CheckVersion();
    } catch (const platform::ProcessExit &) {
    }
    QCOMPARE(theApp.m_nNewVersion, published);
    // Only the forced row records an exit code 0 and opens one program.
    QCOMPARE(seams.exits, upgraderStarted ? QList<int>{0} : QList<int>{});
    QCOMPARE(seams.opened.size(), upgraderStarted ? 1 : 0);
    QCOMPARE(seams.dialogsRun.size(), noticeShown ? 1 : 0);
    QVERIFY2(seams.messages.isEmpty(), qPrintable(seams.texts().join(u'|')));
    // The first check made the account's switch row.
    QCOMPARE(count(theApp.conn(), Sql("select count(*) n from hy_tishi where lei='升级' and userid=?", {service.userid})), 1);
}

void TestProvisioning::menuVersionCheck()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    theApp.m_strUserid = QString::number(service.userid);
    theApp.m_nVersion = shell::ProgramVersion;

    // With no notes and the same version, the menu reports that the version is current, in a
    // message captioned like the others.
    publish(theApp.conn(), 2007, 0, {});
    theApp.OnCheckUpgrade();
    QCOMPARE(seams.texts(), QStringList{QStringLiteral("当前版本是最新的!")});
    QCOMPARE(seams.messages[0].caption, QStringLiteral("提示信息"));

    // The menu ignores both the switch and the forced flag: it only shows the notice.
    shell::setUpgradeNoticeSilenced(theApp.conn(), service.userid, true);
    publish(theApp.conn(), 2008, 1, {});
    theApp.OnCheckUpgrade();
    QCOMPARE(seams.dialogsRun.size(), 1);
    QVERIFY(seams.exits.isEmpty());

    // Before the start-up's check ran, any published version counts as newer.
    theApp.m_nVersion = 0;
    publish(theApp.conn(), 1, 0, {});
    theApp.OnCheckUpgrade();
    QCOMPARE(seams.dialogsRun.size(), 2);
}

void TestProvisioning::noticeSwitchAndMissingProgram()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    theApp.m_strUserid = QString::number(service.userid);
    publish(theApp.conn(), 2008, 0, QStringLiteral("新增积分兑换"));
    // The upgrade program is named as one that does not exist. The notice then names it in its
    // text and disables OK.
    platform::setSetting(QStringLiteral("UpgradeProgram"), QStringLiteral("no-such-upgrader"));

    {
        // Each notice lives in its own scope, so the switch is read from the database only after
        // the dialog is gone.
        CShengjiDlg notice;
        QVERIFY(notice.initialise());
        QVERIFY(notice.m_stcText->text().startsWith(QStringLiteral("新增积分兑换")));
        QVERIFY(notice.m_stcText->text().contains(QStringLiteral("no-such-upgrader")));
        QVERIFY(!notice.m_btnOk->isEnabled());
        QVERIFY(!notice.m_chkNoRemind->isChecked());
        notice.m_chkNoRemind->click();
    }
    // Silenced and allowed read as opposites. A second click on the box, starting from checked,
    // turns the notice back on.
    QVERIFY(shell::upgradeNoticeSilenced(theApp.conn(), service.userid));
    QVERIFY(!shell::upgradeNoticeAllowed(theApp.conn(), service.userid));
    {
        CShengjiDlg notice;
        QVERIFY(notice.initialise());
        QVERIFY(notice.m_chkNoRemind->isChecked());
        notice.m_chkNoRemind->click();
    }
    QVERIFY(shell::upgradeNoticeAllowed(theApp.conn(), service.userid));
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(seams.opened.isEmpty());
}

QTEST_MAIN(TestProvisioning)
#include "tst_provisioning.moc"
