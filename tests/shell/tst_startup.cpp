// The start-up end to end through the seams: sign-up, provisioning, the main window, the operator
// login, the workstation's store and the version check, and the ways it refuses to go on.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include "shell/mainframe.h"
#include "shell/tavelroapp.h"
#include "shell/workstation.h"

#include "accounts/windows/bangdingdlg.h"
#include "accounts/windows/dengludlg.h"
#include "accounts/windows/erweimadlg.h"
#include "accounts/windows/shangdiandlg.h"
#include "accounts/windows/yhzhucedlg.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/setup.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/ui/dialog.h"
#include "foundation/ui/xuanzedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QSemaphore>
#include <thread>
#include <QPushButton>
#include <QFile>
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

// The every-day start on a sound file, through to its check beside.
void startUpOnASoundFile()
{
    QCOMPARE(startUp(), -1);
    QVERIFY(theApp.m_fileCheck);
    QCOMPARE(theApp.m_fileCheck->wait(), db::QuickCheckBeside::Outcome::Sound);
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
using StoreMode = std::pair<CShangdianDlg::Opener, CShangdianDlg::Mode>;

void scriptStore(test::Seams &seams, StoreMode *mode, const QString &name)
{
    seams.scriptDialog([=](QDialog *d) {
        auto *dlg = qobject_cast<CShangdianDlg *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        *mode = { dlg->m_opener, dlg->m_mode };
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

// The offer to bind a phone, which an account without one gets at every start: declined.
void scriptDeclineBinding(test::Seams &seams)
{
    seams.scriptDialog([](QDialog *) { return int(QDialog::Rejected); });
}

void useServiceAccount(const test::TestService &service)
{
    shell::setWorkstationId(service.xuhao);
    shell::rememberAccount(QString::number(service.userid));
}

// A workstation that knows its account and store: the binding declined, the administrator logs in.
void scriptEveryDayStart(test::Seams &seams, const test::TestService &service)
{
    useServiceAccount(service);
    scriptDeclineBinding(seams);
    scriptLogin(seams, service.adminNumber, service.adminPassword);
}

QString instanceLockPath()
{
    return platform::dataPath(QStringLiteral("QHF_YQB_Data/tavelro   mutex .lock"));
}

// The lock a program leaves when it ends without letting go of it: Qt's own lock text, naming a
// process that runs no more.
bool leaveStaleLock()
{
    QByteArray text;
    {
        QLockFile lock(instanceLockPath());
        QFile f(instanceLockPath());
        if (!lock.tryLock(0) || !f.open(QIODevice::ReadOnly))
            return false;
        text = f.readAll();
    }
    QFile f(instanceLockPath());
    return f.open(QIODevice::WriteOnly) && text.contains('\n')
        && f.write("2147483647" + text.mid(text.indexOf('\n'))) > 0;
}

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What is in the embedded file and its write-ahead log: a write changes it.
QByteArray writtenInto(const QString &file)
{
    return contentsOf(file) + contentsOf(file + QStringLiteral("-wal"));
}

// Members with card numbers and phones, and timings with numbers, set-wise: the rows whose
// numbers an upgrade to the sets of their characters and pairs reads.
void addNumberedRows(const test::TestService &service, int members, int timings)
{
    db::CAdoConn c;
    c.Connect();
    const QString numbers = QStringLiteral("(with recursive n(i) as (select 0 union all select i+1 "
                                           "from n where i<%1) select i from n)");
    for (const QString &statement :
         { QStringLiteral("insert into hy_hy (userid,bianhao,ming,dianhua) select %1, 'K' || i,"
                          " '会员' || i, '139' || (10000000 + i) from %2")
               .arg(service.userid)
               .arg(numbers.arg(members - 1)),
           QStringLiteral("insert into hy_jishi (userid,bianhao,spid,shijian1,shijian2,jiesuan)"
                          " select %1, 'JS' || (700000 + i), 0, '2026-01-01 10:00:00',"
                          " '2026-01-01 11:00:00', 1 from %2")
               .arg(service.userid)
               .arg(numbers.arg(timings - 1)) })
        QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
}

// The file back at the schema before the sets of the numbers' characters and pairs.
void backBeforeTheNumbersSets()
{
    db::CAdoConn c;
    c.Connect();
    const QString failed = test::backBeforeTheNumbersSets(c);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// What an upgrade leaves in the file: every object with its statement, the stored version and
// the rows of the tables it made, each table's sorted.
QStringList upgradedPart(const QStringList &tablesBefore)
{
    db::CAdoConn c;
    c.Connect();
    QStringList out;
    QStringList made;
    QSqlQuery q(c.handle());
    // Without the statistics the program gathers as it runs.
    q.exec(QStringLiteral("select type,name,sql from sqlite_master where name not like"
                          " 'sqlite_stat%' order by type,name"));
    while (q.next()) {
        out << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
        if (q.value(0).toString() == u"table" && !tablesBefore.contains(q.value(1).toString()))
            made << q.value(1).toString();
    }
    for (const QString &table : made << QStringLiteral("schema_version")) {
        QStringList rows;
        q.exec(QStringLiteral("select * from \"%1\"").arg(table));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << table + QStringLiteral(": ") + values.join(u'|');
        }
        rows.sort();
        out << rows;
    }
    return out;
}

QStringList tablesOfTheFile()
{
    db::CAdoConn c;
    c.Connect();
    QSqlQuery q(c.handle());
    q.exec(QStringLiteral("select name from sqlite_master where type='table'"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// The embedded file and its companions put aside, and put back.
void copyFileAside(const QString &file, const QString &aside)
{
    QFile::remove(aside);
    QVERIFY(QFile::copy(file, aside));
}

void putFileBack(const QString &aside, const QString &file)
{
    for (const QString &part :
         { file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), file })
        QFile::remove(part);
    QVERIFY(QFile::copy(aside, file));
}

// What the upgrade as it always ran leaves of the file as it stands now, which stays as it was.
QStringList upgradedBefore(const QString &file)
{
    const QString aside = file + QStringLiteral(".before");
    copyFileAside(file, aside);
    const QStringList tables = tablesOfTheFile();
    db::ensureDatabase(db::DbConfig::current());
    const QStringList upgraded = upgradedPart(tables);
    putFileBack(aside, file);
    return upgraded;
}

// A shop's file at the schema before the sets of the numbers' characters and pairs, with
// numbered members and timings, and what the upgrade as it always ran would leave of it.
struct ShopBeforeTheNumbersSets
{
    ShopBeforeTheNumbersSets(const test::TestService &service, int members, int timings)
    {
        addNumberedRows(service, members, timings);
        backBeforeTheNumbersSets();
        tables = tablesOfTheFile();
        expected = upgradedBefore(db::DbConfig::current().embeddedFile());
    }
    // What the upgrade left of the file since.
    QStringList upgraded() const { return upgradedPart(tables); }

    QStringList tables;
    QStringList expected;
};

// The boxes with a caption shown while it lives: the upgrade's.
class CaptionedBoxes : public QObject
{
public:
    CaptionedBoxes() { qApp->installEventFilter(this); }
    ~CaptionedBoxes() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<CWaitDlg *>(watched); box && !box->windowTitle().isEmpty())
                shown << box->windowTitle();
        }
        return false;
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init()
    {
        test::skipRowWithoutServer();
        theApp.Reset();
    }

    void newShopToMainWindow();
    void rememberedAccountAndStore();
    void storeOfAnotherWorkstation();
    void signUpCancelled();
    void secondInstanceRefused();
    void databaseErrorEndsTheStart();
    void unreachableService();
    void aFileHeldByAnotherProgramIsNamed_data();
    void aFileHeldByAnotherProgramIsNamed();
    void aDamagedFileIsFoundAfterEveryEnd_data();
    void aDamagedFileIsFoundAfterEveryEnd();
    void damageFoundDuringTheStartStopsItAtOnce_data();
    void damageFoundDuringTheStartStopsItAtOnce();
    void whatTheCheckFindsOnceTheProgramIsUpIsTold_data();
    void whatTheCheckFindsOnceTheProgramIsUpIsTold();
    void aWriteWaitingForTheCheckSaysSoUnderABox();
    void theBindingOfferTickedOffAtTheFirstStartComesNoMore();
    void operatorByPhone_data();
    void operatorByPhone();
    void anUpgradeRunsUnderAMovableBoxWhileTheWindowsPaint();
    void aProgramKilledDuringTheUpgradeLeavesItToTheNextStart();
};

void TestStartup::newShopToMainWindow()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    shell::setWorkstationId(QStringLiteral("NEW-COUNTER"));
    StoreMode storeMode;
    scriptSignUp(seams, QStringLiteral("qinghe"), QStringLiteral("13812345678"));
    scriptDeclineBinding(seams);
    scriptLogin(seams, QStringLiteral("pelto"), QStringLiteral("pelto"));
    scriptStore(seams, &storeMode, QStringLiteral("城东店"));

    QCOMPARE(startUp(), -1);
    QVERIFY2(seams.exits.isEmpty(), qPrintable(seams.texts().join(u'|')));
    QCOMPARE(seams.dialogsRun.size(), 4);
    QCOMPARE(storeMode, StoreMode(CShangdianDlg::Opener::Startup, CShangdianDlg::Mode::Add));

    const qint64 userid = theApp.userid();
    QVERIFY(userid > 0 && userid != service.userid);
    QCOMPARE(shell::rememberedAccount(), theApp.m_strUserid);
    QCOMPARE(theApp.m_strBianhao, QStringLiteral("pelto"));
    QCOMPARE(theApp.m_strJibie, QStringLiteral("系统管理员"));
    QCOMPARE(theApp.m_nVersion, 2007);
    QVERIFY(theApp.m_pMainWnd);
    QVERIFY(theApp.m_pMainWnd->isVisible());
    QVERIFY(theApp.m_pMainWnd->windowState() & Qt::WindowMaximized);
    QCOMPARE(theApp.m_pMainWnd->PaneText(2), QStringLiteral("员工编号:pelto"));
    // The pickers can add stores through the store dialog.
    QVERIFY(CXuanzeDlg::hasAddHandler(QStringLiteral("选择门店")));

    db::Recordset store = theApp.conn().GetRecordset(Sql("select * from hy_dian where userid=?", {userid}));
    QCOMPARE(store.size(), 1);
    QCOMPARE(store.text(u"ming"), QStringLiteral("城东店"));
    QCOMPARE(store.text(u"xuhao"), QStringLiteral("NEW-COUNTER"));
    QCOMPARE(theApp.m_strDid, QString::number(store.integer(u"did")));
    // The provisioning gave the new account its defaults, and its administrator went to the store.
    QCOMPARE(theApp.conn().GetRecordset(Sql("select count(*) n from hy_quan where userid=?", {userid})).integer(u"n"), 24);
    QCOMPARE(theApp.conn().GetRecordset(Sql("select did from hy_yuangong where userid=?", {userid})).integer(u"did"),
             store.integer(u"did"));
}

void TestStartup::rememberedAccountAndStore()
{
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);

    QCOMPARE(startUp(), -1);
    QCOMPARE(seams.dialogsRun.size(), 2);  // only the binding offer and the operator login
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
    StoreMode storeMode;
    scriptDeclineBinding(seams);
    scriptLogin(seams, service.adminNumber, service.adminPassword);
    scriptStore(seams, &storeMode, QString());  // closed without a store

    QCOMPARE(startUp(), 1);
    QCOMPARE(storeMode, StoreMode(CShangdianDlg::Opener::Startup, CShangdianDlg::Mode::Select));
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
    QLockFile first(instanceLockPath());
    QVERIFY(first.tryLock(0));

    QCOMPARE(startUp(), -2);
    QCOMPARE(seams.texts(), QStringList{QStringLiteral("青禾坊软件已经在运行! ")});
    QCOMPARE(seams.messages[0].caption, platform::ProgramTitle);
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
    QCOMPARE(seams.messages[0].caption, platform::ProgramTitle);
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

// Another program holds the shop's file as the program starts: the operator reads so, with the
// file's path, and tries again once it has let go or ends the program, with nothing written.
void TestStartup::aFileHeldByAnotherProgramIsNamed_data()
{
    QTest::addColumn<bool>("uncleanEnd");
    QTest::addColumn<bool>("readsToo"); // the other program lets nobody read the file either
    QTest::addColumn<bool>("tryAgain"); // after the other program has let go
    QTest::addRow("clean end, held, ended") << false << true << false;
    QTest::addRow("clean end, held, tried again") << false << true << true;
    QTest::addRow("clean end, written elsewhere, ended") << false << false << false;
    QTest::addRow("unclean end, held, ended") << true << true << false;
    QTest::addRow("unclean end, held, tried again") << true << true << true;
}

void TestStartup::aFileHeldByAnotherProgramIsNamed()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("embedded files only");
    QFETCH(bool, uncleanEnd);
    QFETCH(bool, readsToo);
    QFETCH(bool, tryAgain);
    test::TestService service(db::Backend::Sqlite);
    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);
    const QString file = db::DbConfig::current().embeddedFile();
    if (uncleanEnd)
        QVERIFY(leaveStaleLock());
    auto lock = std::make_unique<test::FileLockedElsewhere>(
        file,
        readsToo ? test::FileLockedElsewhere::Against::Everything
                 : test::FileLockedElsewhere::Against::Writes);
    QVERIFY(lock->held());
    const QByteArray before = writtenInto(file);
    QByteArray whileHeld;
    platform::setMessageHandler([&](const platform::MessageRequest &r) {
        seams.messages.append(r);
        if (!lock)
            return int(platform::IdOk);
        whileHeld = writtenInto(file);
        if (tryAgain)
            lock.reset();
        return int(tryAgain ? platform::IdRetry : platform::IdCancel);
    });

    const int started = startUp();
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text, db::heldFileText(file));
    QVERIFY(seams.messages[0].text.contains(file));
    QCOMPARE(seams.messages[0].buttons, platform::Buttons::RetryCancel);
    QCOMPARE(whileHeld, before);
    if (tryAgain) {
        QCOMPARE(started, -1);
        QVERIFY(theApp.m_pMainWnd);
        return;
    }
    QCOMPARE(started, 1);
    QVERIFY(!theApp.m_pMainWnd);
    QVERIFY(seams.dialogsRun.isEmpty());
    QCOMPARE(writtenInto(file), before);
    // The file was not read through after the unclean end: the next start does it first.
    theApp.ExitInstance(0);
    QCOMPARE(QFile::exists(instanceLockPath()), uncleanEnd);
}

void TestStartup::aDamagedFileIsFoundAfterEveryEnd_data()
{
    QTest::addColumn<bool>("uncleanEnd"); // the program before left its lock behind
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("outcome"); // of the start-up: 1 refused, -1 the main window
    QTest::addRow("unclean end, damaged file: read through first") << true << true << 1;
    QTest::addRow("unclean end, sound file") << true << false << -1;
    QTest::addRow("clean end, damaged file: read through beside") << false << true << -1;
    QTest::addRow("clean end, sound file") << false << false << -1;
}

void TestStartup::aDamagedFileIsFoundAfterEveryEnd()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("embedded files only");
    QFETCH(bool, uncleanEnd);
    QFETCH(bool, damaged);
    QFETCH(int, outcome);
    test::TestService service(db::Backend::Sqlite);
    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);
    const QString file = db::DbConfig::current().embeddedFile();
    {
        db::CAdoConn c;
        c.Insert(QStringLiteral("hy_hy"), {{"userid", service.userid}, {"bianhao", QStringLiteral("K1")},
                                           {"ming", QStringLiteral("会员")}});
    }
    if (damaged)
        QVERIFY(test::damageTablePage(file, QStringLiteral("hy_hy")));
    if (uncleanEnd)
        QVERIFY(leaveStaleLock());
    const QByteArray before = contentsOf(file);

    const int started = startUp();
    // Beside the start, the check of a small file may find the damage before the start is
    // through: the start then stops with it as after an unclean end (the moment is chosen in
    // damageFoundDuringTheStartStopsItAtOnce).
    if (!(started == 1 && !uncleanEnd && damaged))
        QCOMPARE(started, outcome);
    if (started == -1)
        QVERIFY(theApp.m_pMainWnd);
    else if (uncleanEnd)
        QVERIFY(!theApp.m_pMainWnd);
    if (uncleanEnd) {
        QVERIFY(!theApp.m_fileCheck); // read through before the start went on
    } else {
        QVERIFY(theApp.m_fileCheck);
        QCOMPARE(theApp.m_fileCheck->wait(), damaged ? db::QuickCheckBeside::Outcome::Damaged
                                                     : db::QuickCheckBeside::Outcome::Sound);
    }
    QCoreApplication::processEvents();
    // Told once, by the start or after it, however many of the start's steps met the damage
    // before the check was heard of.
    if (damaged) {
        QCOMPARE(seams.texts(), QStringList{db::damagedFileText(file)});
    } else {
        QVERIFY2(seams.texts().isEmpty(), qPrintable(seams.texts().join(u'|')));
    }
    if (started == 1 && uncleanEnd)
        QCOMPARE(contentsOf(file), before); // nothing was written

    // A posting into a table the damage does not touch is refused once the damage is found.
    const auto written = [&] { return writtenInto(file); };
    const QByteArray checked = written();
    try {
        theApp.conn().ExecuteSql(Sql("update hy_dian set dianhua=? where did=?",
                                     {QStringLiteral("0571-0000000"), service.did}));
        QVERIFY(!damaged);
    } catch (const db::DbError &e) {
        QVERIFY(damaged);
        QCOMPARE(e.description(), db::damagedFileText(file));
        QCOMPARE(written(), checked);
    }
    // A file found damaged keeps the lock behind, so the next start reads it through first.
    theApp.ExitInstance(0);
    QCOMPARE(QFile::exists(instanceLockPath()), damaged);
}

// The check's find at the moment a step of a new shop's first start chooses, as the windows'
// thread hears of it there: every write is refused from then on, the start goes no further than
// that step, and the operator reads the damage once, also where the step's OK button meets the
// refusal.
void TestStartup::damageFoundDuringTheStartStopsItAtOnce_data()
{
    QTest::addColumn<QString>("step");        // the dialog open when the check finds the damage
    QTest::addColumn<bool>("beforeOk");       // found before its OK is pressed, or after
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QStringList>("texts");   // "damage" for the damaged file's text

    const QString signUp = QStringLiteral("CYhZhuceDlg");
    const QString offer = QStringLiteral("CBangdingDlg");
    const QString login = QStringLiteral("CDengluDlg");
    const QString store = QStringLiteral("CShangdianDlg");
    const QString damage = QStringLiteral("damage");
    const QString signedUp = QStringLiteral("用户信息注册成功!");
    QTest::addRow("while signing up: the account is not written")
        << signUp << true << QStringList{signUp} << QStringList{damage};
    QTest::addRow("after signing up: the account's set-up is not written")
        << signUp << false << QStringList{signUp} << QStringList{signedUp, damage};
    QTest::addRow("at the phone offer, declined: no login follows")
        << offer << true << QStringList{signUp, offer} << QStringList{signedUp, damage};
    QTest::addRow("at the first store: the store is not written")
        << store << true << QStringList{signUp, offer, login, store}
        << QStringList{signedUp, damage};
}

void TestStartup::damageFoundDuringTheStartStopsItAtOnce()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("embedded files only");
    QFETCH(QString, step);
    QFETCH(bool, beforeOk);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, texts);
    test::TestService service(db::Backend::Sqlite);
    AppConnections app;
    test::Seams seams;
    shell::setWorkstationId(QStringLiteral("NEW-COUNTER"));
    const QString file = db::DbConfig::current().embeddedFile();

    // As the check does when it reads a damaged page: the file is marked first, then the
    // windows' thread hears of it (an open dialog's event loop runs the handler at once).
    QByteArray atTheFind;
    const auto findDamage = [&] {
        QVERIFY(theApp.m_fileCheck);
        QCOMPARE(theApp.m_fileCheck->wait(), db::QuickCheckBeside::Outcome::Sound);
        db::markDamaged(file);
        atTheFind = writtenInto(file);
        emit theApp.m_fileCheck->damaged();
    };
    QStringList run;
    for (int i = 0; i < 4; ++i) {
        seams.scriptDialog([&](QDialog *d) {
            const QString kind = QString::fromLatin1(d->metaObject()->className());
            run << kind;
            // The dialog is up, as exec() brings it, before anything is found or pressed.
            if (auto *dlg = qobject_cast<ui::Dialog *>(d); dlg && !dlg->initialise())
                return int(QDialog::Rejected);
            const bool here = kind == step;
            if (here && beforeOk)
                findDamage();
            int result = int(QDialog::Rejected);
            if (auto *dlg = qobject_cast<CYhZhuceDlg *>(d)) {
                dlg->m_editYonghu->setText(QStringLiteral("qinghe"));
                dlg->m_editMendian->setText(QStringLiteral("青禾洗车"));
                dlg->m_editDianhua->setText(QStringLiteral("13812345678"));
                dlg->m_editMima->setText(QStringLiteral("abc12345"));
                dlg->m_editChongfu->setText(QStringLiteral("abc12345"));
                dlg->OnOK();
                result = dlg->result();
            } else if (auto *dlg = qobject_cast<CDengluDlg *>(d)) {
                dlg->m_editBianhao->setText(QStringLiteral("pelto"));
                dlg->m_editMima->setText(QStringLiteral("pelto"));
                dlg->OnOK();
                result = dlg->result();
            } else if (auto *dlg = qobject_cast<CShangdianDlg *>(d)) {
                dlg->m_edtMing->setText(QStringLiteral("城东店"));
                dlg->m_edtDianhua->setText(QStringLiteral("0571-1234567"));
                dlg->OnOK();
                result = dlg->result();
            } // the phone offer is declined
            if (here && !beforeOk)
                findDamage();
            return result;
        });
    }

    QCOMPARE(startUp(), 1);
    QCOMPARE(run, dialogs);
    QVERIFY(!atTheFind.isEmpty());
    // Nothing was written after the find: not the account, its set-up or its store.
    QCOMPARE(writtenInto(file), atTheFind);
    texts.replaceInStrings(QStringLiteral("damage"), db::damagedFileText(file));
    QCoreApplication::processEvents();
    QCOMPARE(seams.texts(), texts);
    // Found damaged, the file keeps the lock behind for the next start to check it first.
    theApp.ExitInstance(0);
    QVERIFY(QFile::exists(instanceLockPath()));
}

// Found once the program is up, the check's verdict is told on the windows' thread: damage once,
// under the framework's caption, and a check that could not read the file as a warning (a sound
// file and a file the check reads through later are the same to the operator: the next start
// checks again).
void TestStartup::whatTheCheckFindsOnceTheProgramIsUpIsTold_data()
{
    QTest::addColumn<bool>("damaged"); // which signal: damaged() or couldNotRun()
    QTest::addColumn<QString>("caption");
    QTest::addRow("damage") << true << platform::ProgramTitle;
    QTest::addRow("could not run") << false << QStringLiteral("警告信息");
}

void TestStartup::whatTheCheckFindsOnceTheProgramIsUpIsTold()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("embedded files only");
    QFETCH(bool, damaged);
    QFETCH(QString, caption);
    test::TestService service(db::Backend::Sqlite);
    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);
    startUpOnASoundFile();
    if (QTest::currentTestFailed())
        return;
    const QString file = db::DbConfig::current().embeddedFile();
    // As the check signals a verdict reached after the start (a small file is read through
    // sooner).
    if (damaged) {
        db::markDamaged(file);
        emit theApp.m_fileCheck->damaged();
    } else {
        emit theApp.m_fileCheck->couldNotRun();
    }
    QCOMPARE(seams.texts(),
             QStringList{damaged ? db::damagedFileText(file) : db::uncheckedFileText(file)});
    QCOMPARE(seams.messages[0].caption, caption);
    // A file that could not be checked is no damaged one: the program ends cleanly, and the next
    // start checks it again, beside its work.
    theApp.ExitInstance(0);
    QCOMPARE(QFile::exists(instanceLockPath()), damaged);
    if (!damaged) {
        theApp.Reset();
        scriptEveryDayStart(seams, service);
        startUpOnASoundFile();
    }
}

// A posting made on the windows' thread while the file is still being checked waits for the
// verdict under the please-wait box, which says what it waits for; the windows' thread keeps
// running its events meanwhile (a timer of its own lets the check's verdict go).
void TestStartup::aWriteWaitingForTheCheckSaysSoUnderABox()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("embedded files only");
    test::TestService service(db::Backend::Sqlite);
    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);
    startUpOnASoundFile();
    if (QTest::currentTestFailed())
        return;
    const QString file = db::DbConfig::current().embeddedFile();
    // As the check of a large file would: still reading when the operator saves.
    db::QuickCheckBeside check(file);
    check.holdVerdict();
    check.start();
    QStringList shown;
    QSemaphore timerRan;
    QTimer::singleShot(50, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<CWaitDlg *>(w); box && box->isVisible())
                shown << box->text();
        check.releaseVerdict();
        timerRan.release();
    });
    // A window that stands frozen never runs the timer: the verdict goes after a while all the
    // same, so that the test ends.
    std::thread frozen([&] {
        if (!timerRan.tryAcquire(1, 20000))
            check.releaseVerdict();
    });
    const auto end = qScopeGuard([&] { frozen.join(); });
    theApp.conn().ExecuteSql(Sql("update hy_dian set dianhua=? where did=?",
                                 {QStringLiteral("0571-0000000"), service.did}));
    QCOMPARE(shown, QStringList{QStringLiteral("正在检查数据文件是否完好,检查完后再保存,请稍候...")});
    QCOMPARE(check.wait(), db::QuickCheckBeside::Outcome::Sound);
    QCOMPARE(theApp.conn().GetRecordset(Sql("select dianhua from hy_dian where did=?", {service.did}))
                 .text(u"dianhua"),
             QStringLiteral("0571-0000000"));
}

// The offer to bind a phone at a new shop's first start, switched off there: the next start
// offers it no more.
void TestStartup::theBindingOfferTickedOffAtTheFirstStartComesNoMore()
{
    test::TestService service(test::currentBackend());
    QStringList run;
    const auto record = [&run](QDialog *d) {
        run << QString::fromLatin1(d->metaObject()->className());
    };
    {
        AppConnections app;
        test::Seams seams;
        shell::setWorkstationId(QStringLiteral("NEW-COUNTER"));
        StoreMode storeMode;
        scriptSignUp(seams, QStringLiteral("qinghe"), QStringLiteral("13812345678"));
        seams.scriptDialog([&](QDialog *d) {
            record(d);
            auto *offer = qobject_cast<CBangdingDlg *>(d);
            if (!offer || !offer->initialise())
                return int(QDialog::Rejected);
            offer->m_chkNoRemind->click();
            offer->m_btnCancel->click();
            return offer->result();
        });
        scriptLogin(seams, QStringLiteral("pelto"), QStringLiteral("pelto"));
        scriptStore(seams, &storeMode, QStringLiteral("城东店"));
        QCOMPARE(startUp(), -1);
    }
    QCOMPARE(run, QStringList{QStringLiteral("CBangdingDlg")});
    {
        AppConnections app;
        test::Seams seams;
        seams.scriptDialog([&](QDialog *d) {
            record(d);
            auto *login = qobject_cast<CDengluDlg *>(d);
            if (!login || !login->initialise())
                return int(QDialog::Rejected);
            login->m_editBianhao->setText(QStringLiteral("pelto"));
            login->m_editMima->setText(QStringLiteral("pelto"));
            login->OnOK();
            return login->result();
        });
        QCOMPARE(startUp(), -1);
        QCOMPARE(theApp.m_strBianhao, QStringLiteral("pelto"));
        QVERIFY2(seams.texts().isEmpty(), qPrintable(seams.texts().join(u'|')));
    }
    QCOMPARE(run, (QStringList{QStringLiteral("CBangdingDlg"), QStringLiteral("CDengluDlg")}));
}

void TestStartup::operatorByPhone_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<int>("prompt");      // caozuo of the account's 用户绑定 switch, -1: no row
    QTest::addColumn<QString>("scan");    // what happens in the QR dialog
    QTest::addColumn<QStringList>("dialogs");

    const QString qr = QStringLiteral("CErweimaDlg");
    const QString offer = QStringLiteral("CBangdingDlg");
    const QString login = QStringLiteral("CDengluDlg");
    QTest::addRow("bound, confirmed") << true << -1 << QStringLiteral("employee") << QStringList{qr};
    QTest::addRow("bound, a phone no employee carries")
        << true << -1 << QStringLiteral("stranger") << QStringList{qr, login};
    QTest::addRow("bound, cancelled") << true << -1 << QStringLiteral("cancel") << QStringList{qr, login};
    QTest::addRow("bound, offer switched off") << true << 1 << QStringLiteral("employee") << QStringList{qr};
    QTest::addRow("not bound, no switch") << false << -1 << QString() << QStringList{offer, login};
    QTest::addRow("not bound, offer on") << false << 0 << QString() << QStringList{offer, login};
    QTest::addRow("not bound, offer off") << false << 1 << QString() << QStringList{login};
}

void TestStartup::operatorByPhone()
{
    QFETCH(bool, bound);
    QFETCH(int, prompt);
    QFETCH(QString, scan);
    QFETCH(QStringList, dialogs);
    test::TestService service(test::currentBackend());
    AppConnections app;
    test::Seams seams;
    useServiceAccount(service);
    const QString phone = QStringLiteral("13800000000");
    {
        db::CAdoConn c;
        c.ExecuteSql(Sql("update yonghu.yonghu set bangding=? where yhid=?", {bound ? 1 : 0, service.userid}));
        c.ExecuteSql(Sql("update hy_yuangong set tel=? where ygid=?", {phone, service.adminYgid}));
        if (prompt >= 0)
            c.Insert(QStringLiteral("hy_tishi"),
                     {{"userid", service.userid}, {"lei", QStringLiteral("用户绑定")}, {"caozuo", prompt}});
    }

    QStringList run;
    db::CAdoConn webSide; // writes as the service would
    for (int i = 0; i < 3; ++i) {
        seams.scriptDialog([&](QDialog *d) {
            run << QString::fromLatin1(d->metaObject()->className());
            if (auto *login = qobject_cast<CDengluDlg *>(d)) {
                login->initialise();
                login->m_editBianhao->setText(service.adminNumber);
                login->m_editMima->setText(service.adminPassword);
                login->OnOK();
                return login->result();
            }
            auto *qr = qobject_cast<CErweimaDlg *>(d);
            if (!qr || !qr->initialise())
                return int(QDialog::Rejected);
            if (scan == u"cancel") {
                qr->reject();
                return qr->result();
            }
            // The service's rows: the scan, then the phone's confirmation.
            webSide.Insert(
                QStringLiteral("wx_smlog"),
                { { "userid", service.userid },
                  { "dianhua", scan == u"employee" ? phone : QStringLiteral("13999999999") },
                  { "fujiama", qr->code() },
                  { "torf", 0 } });
            qr->OnTimer();
            webSide.ExecuteSql(Sql("update wx_smlog set torf=1 where fujiama=?", { qr->code() }));
            qr->OnTimer();
            return qr->result();
        });
    }

    QCOMPARE(startUp(), -1);
    QCOMPARE(run, dialogs);
    QVERIFY2(seams.messages.isEmpty(), qPrintable(seams.texts().join(u'|')));
    QCOMPARE(theApp.m_strBianhao, service.adminNumber);
    QCOMPARE(theApp.m_strJibie, QStringLiteral("系统管理员"));
    QCOMPARE(theApp.m_strYgid, QString::number(service.adminYgid));
    QCOMPARE(theApp.m_pMainWnd->PaneText(2), QStringLiteral("员工编号:pelto"));
    QCOMPARE(theApp.m_strDid, QString::number(service.did));
}

// A start on a file of the schema before upgrades it beside the windows' thread, which goes on
// running its events under a box with a caption, telling what the upgrade does; the box is gone
// with the upgrade, which leaves what it left when it ran on the windows' thread. The next
// start, on a file up to date, shows no such box, and reads the file through beside it again.
void TestStartup::anUpgradeRunsUnderAMovableBoxWhileTheWindowsPaint()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("the service's upgrade runs at its set-up");
    test::TestService service(db::Backend::Sqlite);
    const ShopBeforeTheNumbersSets shop(service, 100, 100);

    struct Range
    {
        bool onTheWindowsThread = false;
        QStringList boxes; // caption, then text, of each visible please-wait box
        bool captioned = true;
    };
    QList<Range> ranges;
    db::setRowsFilledAtOnce(50);
    db::setAfterRangeFilled([&ranges](const QString &, qint64) {
        Range range;
        range.onTheWindowsThread = QThread::currentThread() == qApp->thread();
        // Seen by the windows' thread, which runs this while the upgrade waits for it.
        if (!range.onTheWindowsThread) {
            QMetaObject::invokeMethod(
                qApp,
                [&range] {
                    for (QWidget *w : QApplication::topLevelWidgets()) {
                        auto *box = qobject_cast<CWaitDlg *>(w);
                        if (!box || !box->isVisible())
                            continue;
                        range.boxes << box->windowTitle() << box->text();
                        range.captioned = range.captioned
                            && !(box->windowFlags() & Qt::FramelessWindowHint)
                            && (box->windowFlags() & Qt::WindowTitleHint);
                    }
                },
                Qt::BlockingQueuedConnection);
        }
        ranges << range;
    });
    const auto restore = qScopeGuard([] {
        db::setAfterRangeFilled({});
        db::setRowsFilledAtOnce(20000);
    });
    {
        AppConnections app;
        test::Seams seams;
        scriptEveryDayStart(seams, service);
        QCOMPARE(startUp(), -1);
        QVERIFY2(seams.texts().isEmpty(), qPrintable(seams.texts().join(u'|')));
        QVERIFY(ranges.size() >= 2);
        for (const Range &range : std::as_const(ranges)) {
            QVERIFY(!range.onTheWindowsThread);
            QCOMPARE(range.boxes.size(), 2);
            QCOMPARE(range.boxes[0], platform::ProgramTitle);
            QVERIFY2(range.boxes[1].startsWith(QStringLiteral("正在升级数据库,请稍候…\n整理")),
                     qPrintable(range.boxes[1]));
            QVERIFY(range.captioned);
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<CWaitDlg *>(w) || !w->isVisible());
        QVERIFY(theApp.m_pMainWnd && theApp.m_pMainWnd->isVisible());
        // Read through before the upgrade wrote, the file is not read again beside the start.
        QVERIFY(!theApp.m_fileCheck);
    }
    theApp.Reset();
    QCOMPARE(shop.upgraded(), shop.expected);

    ranges.clear();
    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);
    CaptionedBoxes boxes;
    QCOMPARE(startUp(), -1);
    QVERIFY(theApp.m_pMainWnd);
    QCOMPARE(boxes.shown, QStringList());
    QVERIFY(ranges.isEmpty());
    QVERIFY(theApp.m_fileCheck);
}

// The program killed while its start upgrades the file leaves it whole at the schema before,
// with what the upgrade filled beside the tills so far; the next start completes the upgrade as
// one start alone would have.
void TestStartup::aProgramKilledDuringTheUpgradeLeavesItToTheNextStart()
{
    if (test::currentBackend() != db::Backend::Sqlite)
        QSKIP("the service's upgrade runs at its set-up");
    test::TestService service(db::Backend::Sqlite);
    // The timings' set fills in five ranges, with a pause after each.
    const ShopBeforeTheNumbersSets shop(service, 100, 20000);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVELRO_HOME"), service.dataRoot());
    environment.insert(QStringLiteral("TAVELRO_DB"), QString());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       service.dataRoot() + QStringLiteral("/program-config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TAVELRO_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // Killed once the first range of the timings' set is in, before the next.
    qint64 filled = 0;
    {
        db::CAdoConn watcher;
        watcher.Connect();
        const QDeadlineTimer patience(60000);
        while (filled == 0 && !patience.hasExpired() && program.state() == QProcess::Running) {
            QSqlQuery q(watcher.handle());
            if (q.exec(QStringLiteral("select mark-(select min(jsid)-1 from hy_jishi) from"
                                      " hy_jishi_numgrams_fill"))
                && q.next())
                filled = q.value(0).toLongLong();
            else
                QThread::msleep(5);
        }
    }
    program.kill();
    QVERIFY(program.waitForFinished());
    QVERIFY(filled > 0);
    QVERIFY(filled < 20000);
    QCOMPARE(db::storedSchemaVersion(db::DbConfig::current()), 39);

    AppConnections app;
    test::Seams seams;
    scriptEveryDayStart(seams, service);
    QCOMPARE(startUp(), -1);
    QVERIFY2(seams.texts().isEmpty(), qPrintable(seams.texts().join(u'|')));
    QCOMPARE(shop.upgraded(), shop.expected);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
