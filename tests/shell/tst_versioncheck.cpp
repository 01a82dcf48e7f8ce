// The version check at the end of every start and from the menu, with its notice, on both back
// ends.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include "shell/shengjidlg.h"
#include "shell/tavelroapp.h"
#include "shell/versioncheck.h"
#include "accounts/engine/upgradenotice.h"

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

// Reads the column aliased n from the query's result, so callers must alias their count(*) as n.
qint64 count(db::Connection &c, const Sql &sql)
{
    return c.GetRecordset(sql).integer(u"n");
}

// Closes the application's connections before the service they point at goes away.
struct AppConnections
{
    ~AppConnections() { theApp.Reset(); }
};

// Updates the existing upgrade row for this program's name rather than inserting one, so the test
// service must already hold that row; each call replaces the version, the forced flag and the
// notes together.
void publish(db::Connection &c, int version, int forced, const QString &notes)
{
    c.ExecuteSql(Sql("update yonghu.shengji set banben=?,qiangzhi=?,beizhu=? where ming='青禾坊云签本'",
                     {version, forced, notes}));
}

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once for each back end row added here.
    void initTestCase_data() { test::addBackendRows(); }
    void init()
    {
        test::skipRowWithoutServer();
        // init runs before every test row; resetting theApp means no connection, user id or
        // version carries over from the previous row.
        theApp.Reset();
    }
    void cleanup() { theApp.Reset(); }

    void startupVersionCheck_data();
    void startupVersionCheck();
    void menuVersionCheck();
    void noticeSwitchAndMissingProgram();
};

void TestVersionCheck::startupVersionCheck_data()
{
    QTest::addColumn<int>("published");
    QTest::addColumn<int>("forced");
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<bool>("upgraderStarted");
    QTest::addColumn<bool>("noticeShown");

    // Rows are relative to shell::ProgramVersion, which these rows treat as 2007: an equal or
    // older version shows nothing even when forced, a newer one shows the notice unless silenced,
    // and a forced newer one ignores the switch and starts the upgrader.
    QTest::newRow("current") << 2007 << 0 << false << false << false;
    QTest::newRow("older forced") << 2006 << 1 << false << false << false;
    QTest::newRow("newer") << 2008 << 0 << false << false << true;
    QTest::newRow("newer, silenced") << 2008 << 0 << true << false << false;
    QTest::newRow("newer forced, silenced") << 2008 << 1 << true << true << false;
}

void TestVersionCheck::startupVersionCheck()
{
    QFETCH(int, published);
    QFETCH(int, forced);
    QFETCH(bool, silenced);
    QFETCH(bool, upgraderStarted);
    QFETCH(bool, noticeShown);

    test::TestService service(test::currentBackend());
    // Declared after service, so its destructor runs first and resets theApp's connections while
    // the service they point at still exists.
    AppConnections app;
    test::Seams seams;
    // Any program beside this one stands in for the upgrade program.
    platform::setSetting(QStringLiteral("UpgradeProgram"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    theApp.m_strUserid = QString::number(service.userid);
    publish(theApp.conn(), published, forced, QStringLiteral("修正了若干问题"));
    if (silenced)
        accounts::setUpgradeNoticeSilenced(theApp.conn(), service.userid, true);

    // CheckVersion compares the published version with m_nVersion, so m_nVersion is set first;
    // with 0, any published version counts as newer.
    theApp.m_nVersion = shell::ProgramVersion;
    // The forced path exits the process through the seam, and the seam throws ProcessExit;
    // catching it lets the assertions below still run.
    try {
        theApp.CheckVersion();
    } catch (const platform::ProcessExit &) {
    }
    QCOMPARE(theApp.m_nNewVersion, published);
    // Only the forced, newer, silenced row records one exit with code 0 and one opened program,
    // the upgrader launched before leaving.
    QCOMPARE(seams.exits, upgraderStarted ? QList<int>{0} : QList<int>{});
    QCOMPARE(seams.opened.size(), upgraderStarted ? 1 : 0);
    QCOMPARE(seams.dialogsRun.size(), noticeShown ? 1 : 0);
    QVERIFY2(seams.messages.isEmpty(), qPrintable(seams.texts().join(u'|')));
    // The first check made the account's switch row.
    QCOMPARE(count(theApp.conn(), Sql("select count(*) n from hy_tishi where lei='升级' and userid=?", {service.userid})), 1);
}

void TestVersionCheck::menuVersionCheck()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    theApp.m_strUserid = QString::number(service.userid);
    theApp.m_nVersion = shell::ProgramVersion;

    // Publishing the same version as the program makes the menu report that it is up to date in a
    // single message box.
    publish(theApp.conn(), 2007, 0, {});
    theApp.OnCheckUpgrade();
    QCOMPARE(seams.texts(), QStringList{QStringLiteral("当前版本是最新的!")});
    QCOMPARE(seams.messages[0].caption, QStringLiteral("提示信息"));

    // The menu ignores both the switch and the forced flag: it only shows the notice.
    accounts::setUpgradeNoticeSilenced(theApp.conn(), service.userid, true);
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

void TestVersionCheck::noticeSwitchAndMissingProgram()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    theApp.m_strUserid = QString::number(service.userid);
    publish(theApp.conn(), 2008, 0, QStringLiteral("新增积分兑换"));
    // A program name that cannot be found, so the notice names it in its text and keeps OK
    // disabled.
    platform::setSetting(QStringLiteral("UpgradeProgram"), QStringLiteral("no-such-upgrader"));

    {
        // Each dialog lives in its own block, so it is destroyed before the stored switch is read
        // back below.
        CShengjiDlg notice;
        QVERIFY(notice.initialise());
        QVERIFY(notice.m_stcText->text().startsWith(QStringLiteral("新增积分兑换")));
        QVERIFY(notice.m_stcText->text().contains(QStringLiteral("no-such-upgrader")));
        QVERIFY(!notice.m_btnOk->isEnabled());
        QVERIFY(!notice.m_chkNoRemind->isChecked());
        // Clicking the unchecked box silences the notice for this account, which the two checks
        // after the block confirm.
        notice.m_chkNoRemind->click();
    }
    QVERIFY(accounts::upgradeNoticeSilenced(theApp.conn(), service.userid));
    QVERIFY(!accounts::upgradeNoticeAllowed(theApp.conn(), service.userid));
    {
        CShengjiDlg notice;
        QVERIFY(notice.initialise());
        QVERIFY(notice.m_chkNoRemind->isChecked());
        // The second dialog starts checked from the stored switch, and clicking it again allows
        // the notice once more.
        notice.m_chkNoRemind->click();
    }
    QVERIFY(accounts::upgradeNoticeAllowed(theApp.conn(), service.userid));
    QVERIFY(seams.messages.isEmpty());
    // Nothing was launched and no message box appeared, because the upgrade program was missing
    // and only the notice reported it.
    QVERIFY(seams.opened.isEmpty());
}

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
