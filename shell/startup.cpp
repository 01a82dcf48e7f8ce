#include "tavelroapp.h"

#include "shell/mainframe.h"
#include "accounts/engine/provisioning.h"
#include "shell/registration.h"
#include "shell/shengjidlg.h"
#include "shell/versioncheck.h"
#include "accounts/engine/upgradenotice.h"
#include "shell/workstation.h"

#include "accounts/engine/phonebinding.h"
#include "accounts/engine/shopaccount.h"
#include "accounts/windows/bangdingdlg.h"
#include "accounts/windows/dengludlg.h"
#include "accounts/windows/erweimadlg.h"
#include "accounts/windows/workstationstore.h"
#include "accounts/windows/yhzhucedlg.h"
#include "subsystems/subsystems.h"
#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/setup.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"
#include "foundation/platform/process.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/waitdlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

using namespace tavelro;

namespace {

// The first start on a data folder: the folder is made, and what the installation ships for it
// (the folder QHF_YQB_Data beside the program) is copied in.
void prepareDataFolder()
{
    const QString data = platform::dataPath(QStringLiteral("QHF_YQB_Data"));
    if (QFileInfo::exists(data + QStringLiteral("/Data")))
        return;
    QDir().mkpath(data + QStringLiteral("/Data"));
    CTavelroApp::CopyFolder(QDir(platform::programFolder()).filePath(QStringLiteral("QHF_YQB_Data")), data);
    // The guide video is offered only where the installation has one to show.
    const QString video = QDir(platform::programFolder()).filePath(QStringLiteral("qhf_yqb.avi"));
    if (QFileInfo::exists(video)
        && platform::msg::ask(QStringLiteral("感谢您使用青禾坊云签本，如果您是第一次使用，系统为您准备了30秒的导航视频，是否查看？")))
        platform::openUrl(QUrl::fromLocalFile(video));
}

std::unique_ptr<QLockFile> instanceLock()
{
    auto lock = std::make_unique<QLockFile>(platform::dataPath(QStringLiteral("QHF_YQB_Data/tavelro   mutex .lock")));
    // Only a lock whose program is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    return lock;
}

// Takes the single-instance lock when no running program holds it, before anything is written.
// True when the program before left its lock behind: it did not end cleanly, or it found the data
// file damaged. (A running program is refused later, in the start's usual place.)
bool takeFreeInstanceLock(std::unique_ptr<QLockFile> &lock)
{
    std::unique_ptr<QLockFile> candidate = instanceLock();
    const bool leftBehind = QFileInfo::exists(candidate->fileName());
    if (!candidate->tryLock(0))
        return false;
    lock = std::move(candidate);
    return leftBehind;
}

// One running program per data folder: a second start is refused while the first holds the lock.
bool claimSingleInstance(std::unique_ptr<QLockFile> &lock)
{
    if (lock)
        return true;
    lock = instanceLock();
    if (lock->tryLock(0))
        return true;
    const bool held = lock->error() == QLockFile::LockFailedError;
    lock.reset();
    platform::msg::framework(held ? QStringLiteral("青禾坊软件已经在运行! ") : QStringLiteral("Initialize   failed! "));
    return false;
}

const QString UpgradingText = QStringLiteral("正在升级数据库,请稍候…");
const QString VerdictWaitText = QStringLiteral("正在检查数据文件是否完好,检查完后再保存,请稍候...");

// The upgrade of a large shop's file takes minutes at the first start of a new version: it runs
// on a thread of its own under a box that tells what it is doing, so that the operator sees the
// program at work and the box keeps painting. The box holds every close meanwhile. A program
// ended all the same (killed, the power gone) leaves the file whole: each part of the upgrade is
// a transaction of its own, what the fills beside the tills committed stays, and the next start
// goes on from their marks.
// True when the file was read through before the upgrade wrote.
bool upgradeUnderBox(const db::DbConfig &config, db::FileCheck check)
{
    ui::WaitBox box = ui::openCaptionedWaitBox(platform::ProgramTitle, UpgradingText);
    CWaitDlg *const shown = box.get();
    bool readThrough = false;
    ui::runBeside(*box, [&] {
        readThrough = db::ensureDatabase(
            config, check, db::QuickCheckBeside::DefaultBusyWait,
            [shown](const QString &stage) { shown->postText(UpgradingText + u'\n' + stage); });
    });
    return readThrough;
}

// The embedded file made or brought up to date, read through first after an unclean end. Another
// program that holds the file (a copy, a backup, a database tool) is named within seconds, and the
// operator tries again once it has let go, or ends the program; nothing is written meanwhile.
// Until a check after an unclean end has run, the start's lock stays behind for the next start.
// True when the file was read through before it was written, as before every upgrade.
bool openDataFile(const db::DbConfig &config, bool uncleanEnd, std::unique_ptr<QLockFile> &lock)
{
    const auto check = uncleanEnd ? db::FileCheck::Quick : db::FileCheck::None;
    const QString held = db::heldFileText(config.embeddedFile());
    for (;;) {
        try {
            if (db::embeddedUpgradeDue(config, db::QuickCheckBeside::DefaultBusyWait))
                return upgradeUnderBox(config, check);
            return db::ensureDatabase(config, check, db::QuickCheckBeside::DefaultBusyWait);
        } catch (const db::DbError &e) {
            const bool busy = db::isHeldElsewhere(e);
            if (busy
                && platform::messageBox(
                       { {}, held, platform::Buttons::RetryCancel, platform::Icon::Exclamation })
                    == platform::IdRetry)
                continue;
            if (uncleanEnd)
                (void)lock.release();
            if (!busy)
                throw;
            platform::exitProcess(1);
        }
    }
}

bool accountExists(db::Connection &accountsDb, const QString &userid)
{
    bool ok = false;
    const qint64 id = userid.toLongLong(&ok);
    return ok && accounts::accountExists(accountsDb, id);
}

// `way` holds the folders being copied, outermost first, as their real paths: a link back to one
// of them would copy that folder into itself without end, so it is left out.
bool copyFolder(const QString &source, const QString &destination, QStringList &way)
{
    way.append(QFileInfo(source).canonicalFilePath());
    const auto leave = qScopeGuard([&way] { way.removeLast(); });
    const QDir from(source);
    const QFileInfoList entries = from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (way.contains(entry.canonicalFilePath()))
                continue;
            QDir().mkpath(target);
            copyFolder(entry.filePath(), target, way);
            continue;
        }
        QFile::remove(target);
        if (!QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// A write on the windows' thread while the file is still being checked waits for the verdict
// under a box that says what it waits for: on a shop's file of a GB the check reads for a while,
// and the window would stand frozen meanwhile. A thread beside the windows waits as it is.
void awaitVerdictUnderBox(const QString &, const std::function<void()> &wait)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        wait();
        return;
    }
    // The box of the start's own long work: the plain one is too narrow for the sentence, and
    // cut it at both ends.
    ui::WaitBox box = ui::openCaptionedWaitBox(platform::ProgramTitle, VerdictWaitText);
    ui::runBeside(*box, wait);
}

} // namespace

bool CTavelroApp::CopyFolder(const QString &source, const QString &destination)
{
    QStringList way;
    return copyFolder(source, destination, way);
}

void CTavelroApp::checkDataFileBeside()
{
    m_fileCheck = std::make_unique<db::QuickCheckBeside>(m_dataFile);
    // The check has stopped every write on the file by the time this is heard, on the windows'
    // thread; the program goes on refusing every statement on the file until the operator ends it.
    // A start still running stops at its next step without telling it again.
    QObject::connect(m_fileCheck.get(), &db::QuickCheckBeside::damaged, m_fileCheck.get(),
                     [this] { tellDamage(); });
    QObject::connect(m_fileCheck.get(), &db::QuickCheckBeside::couldNotRun, m_fileCheck.get(),
                     [file = m_dataFile] { platform::msg::warn(db::uncheckedFileText(file)); });
    db::setVerdictWaiter(&awaitVerdictUnderBox);
    m_fileCheck->start();
}

void CTavelroApp::tellDamage()
{
    const QString damage = db::damagedFileText(m_dataFile);
    if (!db::damageToldBefore(damage))
        platform::msg::framework(damage);
}

void CTavelroApp::stopIfDamaged() const
{
    if (db::isDamaged(m_dataFile))
        throw db::DbError(db::damagedFileText(m_dataFile));
}

bool CTavelroApp::InitInstance()
{
    registerEngine();
    shell::registerWindows(m_session);
    prepareDataFolder();

    const db::DbConfig config = db::DbConfig::current();
    const bool uncleanEnd = takeFreeInstanceLock(m_instanceLock);
    bool readThrough = false;
    try {
        // The embedded back end makes its files, schema and initial data on first use; a service
        // database is set up by its administrator with tavelro-dbsetup.
        if (config.backend == db::Backend::Sqlite) {
            m_dataFile = config.embeddedFile();
            readThrough = openDataFile(config, uncleanEnd, m_instanceLock);
        }

        connYonghu().Connect();
        if (!m_bConnected)
            platform::exitProcess(1);
        // The service's upgrade runs at its set-up, not here; what it left for later goes now.
        if (config.backend == db::Backend::Postgres)
            db::dropRetiredIndexes(config);

        if (!claimSingleInstance(m_instanceLock))
            return false;
        // After a clean end the file is read through all the same, beside the start: damage done
        // to it since (a disk, a copy, a hand) stops writing as soon as it is found. A file read
        // through before this start's upgrade is not read again: on a large shop's file that
        // doubled the reading, and held the start's first write for as long.
        if (!m_dataFile.isEmpty() && !readThrough)
            checkDataFileBeside();

        // The account.
        m_strXuhao = shell::workstationId();
        const QString remembered = shell::rememberedAccount();
        if (!remembered.isEmpty() && accountExists(connYonghu(), remembered)) {
            m_strUserid = remembered;
        } else {
            CYhZhuceDlg signUp(m_session);
            if (platform::runDialog(&signUp) == QDialog::Accepted)
                m_session.setUserid(signUp.m_yhid);
            if (m_strUserid.isEmpty())
                platform::exitProcess(1);
        }
        shell::rememberAccount(m_strUserid);
        const qint64 userid = m_strUserid.toLongLong();

        // The service's databases and the account's data.
        {
            ui::WaitBox box = ui::openWaitBox(nullptr, QStringLiteral("正在检测网络..."));
            // Damage found meanwhile ends the start here, told once, before the new account's
            // set-up writes anything.
            stopIfDamaged();
            conn().Connect();
            if (!m_bConnected) {
                box.reset();
                platform::exitProcess(1);
            }
            box->setText(QStringLiteral("正在获得升级信息..."));
            UpgradeData();
            box->setText(QStringLiteral("正在获取数据..."));
            ProvisionAccount();
        }

        // The operator by phone: with a bound phone an operator logs in by scanning; without one
        // the binding is offered, unless the account declined it for good.
        if (accounts::accountPhoneBound(connYonghu(), userid)) {
            CErweimaDlg scan(m_session);
            scan.m_mode = CErweimaDlg::Mode::LogIn;
            // A phone that no employee carries logs nobody in: the operator login follows.
            if (platform::runDialog(&scan) == QDialog::Accepted) {
                if (const auto op = accounts::operatorOfConfirmedScan(conn(), userid, scan.code()))
                    accounts::becomeOperator(m_session, *op);
            }
        } else if (accounts::bindingPromptWanted(conn(), userid)) {
            CBangdingDlg prompt(m_session);
            platform::runDialog(&prompt);
        }
        stopIfDamaged();

        // The main window with its home page.
        CMainFrame *frame = createMainFrame();
        m_pMainWnd = frame;
        frame->showMaximized();

        // The operator.
        if (m_strBianhao.isEmpty())
            LoginOperator();
        else
            ShowOperatorStatus();

        // The workstation's store.
        if (!accounts::settleWorkstationStore(m_session))
            platform::exitProcess(1);
    } catch (const db::DbError &e) {
        // Without its account, operator and store the program cannot serve the counter. Damage
        // the check beside told already is not told again.
        if (db::isDamaged(m_dataFile))
            tellDamage();
        else
            platform::msg::framework(e.description());
        platform::exitProcess(1);
    }

    m_nVersion = shell::ProgramVersion;
    m_nNewVersion = 0;
    CheckVersion();
    return true;
}

int CTavelroApp::ExitInstance(int code)
{
    if (m_pMainWnd)
        delete m_pMainWnd.data();
    m_session.closeConnections();
    releaseInstanceLock();
    return code;
}

void CTavelroApp::LoginOperator()
{
    CDengluDlg login(m_session);
    if (platform::runDialog(&login) == QDialog::Accepted)
        ShowOperatorStatus();
}

void CTavelroApp::UpgradeData()
{
    ui::guarded(nullptr, [this] { accounts::upgradeData(connChushi(), conn(), userid()); });
}

void CTavelroApp::ProvisionAccount()
{
    accounts::provisionAccount(conn(), connYonghu(), userid());
}

namespace {

void runUpgradeNotice()
{
    CShengjiDlg notice;
    platform::runDialog(&notice);
}

// Connects the accounts database again under the please-wait box; false when it cannot.
bool reconnectForVersion(CTavelroApp &app)
{
    ui::WaitBox box = ui::openWaitBox(nullptr, QStringLiteral("正在验证版本信息,请稍候..."));
    app.connYonghu().Connect();
    return app.m_bConnected != 0;
}

} // namespace

void CTavelroApp::CheckVersion()
{
    ui::guarded(nullptr, [this] {
        const bool allowed = accounts::upgradeNoticeAllowed(conn(), userid());
        const accounts::PublishedVersion published = accounts::readPublishedVersion(connYonghu());
        m_nNewVersion = published.version;
        if (published.forced && m_nNewVersion > m_nVersion) {
            if (!shell::startUpgradeProgram())
                platform::msg::missing(QStringLiteral("必须升级到新版本才能继续使用,但找不到升级程序: ") + shell::upgradeProgramPath());
            platform::exitProcess(0);
        }
        if (!allowed || !reconnectForVersion(*this))
            return;
        if (m_nNewVersion > m_nVersion)
            runUpgradeNotice();
    });
}

void CTavelroApp::OnCheckUpgrade()
{
    ui::guarded(nullptr, [this] {
        if (!reconnectForVersion(*this))
            return;
        m_nNewVersion = accounts::readPublishedVersion(connYonghu()).version;
        if (m_nNewVersion > m_nVersion)
            runUpgradeNotice();
        else
            platform::messageBox({QStringLiteral("提示信息"), QStringLiteral("当前版本是最新的!"),
                                  platform::Buttons::Ok, platform::Icon::Information});
    });
}
