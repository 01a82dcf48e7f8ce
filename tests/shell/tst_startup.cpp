// The start-up end to end through the seams: sign-up, provisioning, the main window, the operator
// login, the workstation's store and the version check, and the ways it refuses to go on.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include "shell/mainframe.h"
#include "shell/tavelroapp.h"
#include "shell/workstation.h"

#include "accounts/dengludlg.h"
#include "accounts/shangdiandlg.h"
#include "accounts/yhzhucedlg.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/platform/paths.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLockFile>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QTest>

using namespace tavelro;
using db::Sql;

namespace {


struct AppConnections
{
    ~AppConnections()
    {
        theApp.ExitInstance(0);
        theApp.Reset();
    }
};

// Runs the start-up; the exit code when it ended the process, -1 when it returned true, -2 false.
int startUp()
{
    try {
        return theApp.InitInstance() ? -1 : -2;
    } catch (const platform::ProcessExit &e) {
        return e.code;
    }
}

void scriptSignUp(test::Seams &seams, const QString &userName, const QString &phone)
{
    seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CYhZhuceDlg *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->m_editYonghu->setText(userName);
        dlg->m_editMendian->setText(QStringLiteral("青禾洗车"));
        dlg->m_editDianhua->setText(phone);
        dlg->m_editMima->setText(QStringLiteral("abc12345"));
        dlg->m_editChongfu->setText(QStringLiteral("abc12345"));
        dlg->OnOK();
        return dlg->result();
    });
}

void scriptLogin(test::Seams &seams, const QString &number, const QString &password)
{
    seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CDengluDlg *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->initialise();
        dlg->m_cmbJibie->setCurrentText(QStringLiteral("系统管理员"));
        dlg->m_editBianhao->setText(number);
        dlg->m_editMima->setText(password);
        dlg->OnOK();
        return dlg->result();
    });
}

// The store dialog of the start-up: records its mode, and adds a store when given a name.
void scriptStore(test::Seams &seams, QString *mode, const QString &name)
{
    seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CShangdianDlg *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        *mode = dlg->m_strOpener + u'/' + dlg->m_strMode;
        if (name.isEmpty())
            return int(QDialog::Rejected);
        dlg->initialise();
        if (dlg->m_cboDian->isVisibleTo(dlg))
            dlg->m_cboDian->setCurrentText(name);
        else
            dlg->m_edtMing->setText(name);
        dlg->m_edtDianhua->setText(QStringLiteral("0571-1234567"));
        dlg->OnOK();
        return dlg->result();
    });
}

void useServiceAccount(const test::TestService &service)
{
    shell::setWorkstationId(service.xuhao);
    shell::rememberAccount(QString::number(service.userid));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { theApp.Reset(); }

    void newShopToMainWindow();
    void rememberedAccountAndStore();
    void storeOfAnotherWorkstation();
    void signUpCancelled();
    void secondInstanceRefused();
    void databaseErrorEndsTheStart();
    void unreachableService();
};

void TestStartup::newShopToMainWindow()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    shell::setWorkstationId(QStringLiteral("NEW-COUNTER"));
    QString storeMode;
    scriptSignUp(seams, QStringLiteral("qinghe"), QStringLiteral("13812345678"));
    scriptLogin(seams, QStringLiteral("pelto"), QStringLiteral("pelto"));
    scriptStore(seams, &storeMode, QStringLiteral("城东店"));

    QCOMPARE(startUp(), -1);
    QVERIFY2(seams.exits.isEmpty(), qPrintable(seams.texts().join(u'|')));
    QCOMPARE(seams.dialogsRun.size(), 3);
    QCOMPARE(storeMode, QStringLiteral("sys/add"));

    const qint64 userid = theApp.m_strUserid.toLongLong();
    QVERIFY(userid > 0 && userid != service.userid);
    QCOMPARE(shell::rememberedAccount(), theApp.m_strUserid);
    QCOMPARE(theApp.m_strBianhao, QStringLiteral("pelto"));
    QCOMPARE(theApp.m_strJibie, QStringLiteral("系统管理员"));
    QCOMPARE(theApp.m_nVersion, 2007);
    QVERIFY(theApp.m_pMainWnd);
    QVERIFY(theApp.m_pMainWnd->isVisible());
    QVERIFY(theApp.m_pMainWnd->windowState() & Qt::WindowMaximized);
    QCOMPARE(theApp.m_pMainWnd->PaneText(2), QStringLiteral("员工编号:pelto"));

    db::Recordset store = theApp.m_conn.GetRecordset(Sql("select * from hy_dian where userid=?", {userid}));
    QCOMPARE(store.size(), 1);
    QCOMPARE(store.text(u"ming"), QStringLiteral("城东店"));
    QCOMPARE(store.text(u"xuhao"), QStringLiteral("NEW-COUNTER"));
    QCOMPARE(theApp.m_strDid, QString::number(store.integer(u"did")));
    // The provisioning gave the new account its defaults, and its administrator went to the store.
    QCOMPARE(theApp.m_conn.GetRecordset(Sql("select count(*) n from hy_quan where userid=?", {userid})).integer(u"n"), 24);
    QCOMPARE(theApp.m_conn.GetRecordset(Sql("select did from hy_yuangong where userid=?", {userid})).integer(u"did"),
             store.integer(u"did"));
}

void TestStartup::rememberedAccountAndStore()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    useServiceAccount(service);
    scriptLogin(seams, service.adminNumber, service.adminPassword);

    QCOMPARE(startUp(), -1);
    QCOMPARE(seams.dialogsRun.size(), 1);  // only the operator login
    QCOMPARE(theApp.m_strUserid, QString::number(service.userid));
    QCOMPARE(theApp.m_strDid, QString::number(service.did));
    QCOMPARE(theApp.m_strXuhao, service.xuhao);
}

void TestStartup::storeOfAnotherWorkstation()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    useServiceAccount(service);
    shell::setWorkstationId(QStringLiteral("SECOND-COUNTER"));
    QString storeMode;
    scriptLogin(seams, service.adminNumber, service.adminPassword);
    scriptStore(seams, &storeMode, QString());  // closed without a store

    QCOMPARE(startUp(), 1);
    QCOMPARE(storeMode, QStringLiteral("sys/sel"));
    QCOMPARE(seams.texts().last(), QStringLiteral("未获得相应门店信息"));
    QCOMPARE(seams.messages.last().caption, QStringLiteral("提示信息"));
}

void TestStartup::signUpCancelled()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    seams.scriptDialog([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    QCOMPARE(startUp(), 1);
    QVERIFY(theApp.m_strUserid.isEmpty());
    QVERIFY(!theApp.m_pMainWnd);
}

void TestStartup::secondInstanceRefused()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    useServiceAccount(service);
    // The first program holds the lock; it is still held after the second start was refused.
    QLockFile first(platform::dataPath(QStringLiteral("QHF_YQB_Data/tavelro   mutex .lock")));
    QVERIFY(first.tryLock(0));

    QCOMPARE(startUp(), -2);
    QCOMPARE(seams.texts(), QStringList{QStringLiteral("青禾坊软件已经在运行! ")});
    QCOMPARE(seams.messages[0].caption, QStringLiteral("tavelro"));
    QVERIFY(seams.dialogsRun.isEmpty());
    QVERIFY(first.isLocked());
}

void TestStartup::databaseErrorEndsTheStart()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    useServiceAccount(service);
    // The account has lost its employees and the table the administrator goes into is broken.
    try {
        db::CAdoConn c;
        c.ExecuteSql(Sql("delete from hy_yuangong where userid=?", {service.userid}));
        // Plain text: the layer prepares its statements, which PostgreSQL refuses for DDL.
        QSqlQuery(c.handle()).exec(QStringLiteral("drop table hy_yuangong"));
    } catch (const db::DbError &e) {
        QFAIL(qPrintable(e.description()));
    }
    QCOMPARE(startUp(), 1);
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].caption, QStringLiteral("tavelro"));
    QVERIFY(!theApp.m_pMainWnd);
}

void TestStartup::unreachableService()
{
    if (test::currentBackend() != db::Backend::Postgres)
        QSKIP("a service database only");
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    platform::setDatabaseOverride(QStringLiteral("postgresql://tavelro:tavelro@127.0.0.1:1/nothing"));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(startUp(), 1);
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(seams.texts(), QStringList{QStringLiteral("无法获得用户信息,请检测网络设置!")});
    platform::setDatabaseOverride(service.databaseSetting());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
