/*
 * Registers the shell's own commands beside every subsystem's, so that the menu, the tool bar and
 * the home page can show them. Each command is a free function that takes a ui::Workspace and
 * reaches the session and the parent window through it. The two resets check for an administrator
 * first. The other commands open a service page, show the about dialog, end the program or hand
 * over to the application's upgrade check. registerWindows is the single entry point; the
 * subsystems register first and the shell's commands last.
 */
#include "registration.h"
#include "aboutdlg.h"
#include "chushihuadlg.h"
#include "systemreset.h"
#include "tavelroapp.h"

#include "accounts/engine/accountreset.h"
#include "accounts/windows/registration.h"
#include "cashdesk/windows/registration.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"
#include "foundation/platform/process.h"
#include "foundation/session/session.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/ui/workspace.h"
#include "goods/windows/registration.h"
#include "members/windows/registration.h"
#include "reports/windows/registration.h"
#include "sms/windows/registration.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavelro::shell {

namespace {

    // Both resets are for administrators only; the next start provisions the defaults again.
    bool refusedToOrdinaryOperators(const Session &session)
    {
        // Administrators pass without a word. Anyone else sees the message and gets true, and the
        // caller returns at once.
        if (session.op().isAdministrator())
            return false;
        platform::msg::info(u"对不起,只有系统管理员才可执行此操作!"_s);
        return true;
    }

    void initialise(ui::Workspace &w)
    {
        if (refusedToOrdinaryOperators(w.session()))
            return;
        // The dialog is built without a parent, unlike the about dialog.
        CChushihuaDlg dlg;
        platform::runDialog(&dlg);
    }

    void restoreDefaults(ui::Workspace &w)
    {
        if (refusedToOrdinaryOperators(w.session()))
            return;
        // It takes every workstation's options and prompt switches: asked first, as the
        // initialisation is.
        if (!platform::msg::ask(u"确定要恢复默认配置吗?"_s, w.window()))
            return;
        Session &s = w.session();
        // When ui::guarded reports false, the function returns here: there is no success message
        // and no restart.
        if (!ui::guarded(w.window(),
                         [&] {
                             // Deletes this user id's rows in accounts::defaultTables(), so the
                             // restart that follows starts without them.
                             accounts::deleteAccountRows(s.conn(), s.userid(),
                                                         accounts::defaultTables());
                         }))
            return;
        platform::msg::done(u"默认配置恢复成功,系统将重新启动!"_s);
        restartProgram();
    }

    void exitSystem(ui::Workspace &)
    {
        // Ends at once: no question, and the layout of this run is not kept.
        ui::openWaitBox(nullptr, u"正在退出系统,请稍候..."_s).reset();
        // The wait box is dropped by reset() straight away; exitProcess(0) then ends the process.
        platform::exitProcess(0);
    }

    void weixin(ui::Workspace &w)
    {
        const qint64 userid = w.session().userid();
        // A zero user id leaves the account empty. For user id 1234 the path is
        // "/from_yqb.asp?userid=1234"; with zero it ends in "userid=".
        const QString account = userid ? QString::number(userid) : QString();
        // The relative URL begins with "/", so resolving it against the service base replaces any
        // path the base carries.
        platform::openUrl(
            platform::serviceBaseUrl().resolved(QUrl(u"/from_yqb.asp?userid="_s + account)));
    }

    void visitSite(ui::Workspace &)
    {
        platform::openUrl(platform::serviceBaseUrl().resolved(QUrl(u"/"_s)));
    }

    void about(ui::Workspace &w)
    {
        CAboutDlg dlg(w.window());
        platform::runDialog(&dlg);
    }

    void checkUpgrade(ui::Workspace &)
    {
        // theApp.OnCheckUpgrade reconnects under a wait box. It then shows either the upgrade
        // notice or an up-to-date message.
        theApp.OnCheckUpgrade();
    }

    void registerShellCommands()
    {
        ui::registerCommand(
            { .caption = u"微信平台"_s, .order = 160, .picture = u"wechat"_s, .run = weixin });
        ui::registerCommand({ .popup = u"系统管理"_s,
                              .caption = u"系统初始化"_s,
                              .order = 250,
                              .picture = u"warning"_s,
                              .run = initialise });
        ui::registerCommand({ .popup = u"系统管理"_s,
                              .caption = u"恢复默认配置"_s,
                              .order = 260,
                              .picture = u"restore"_s,
                              .run = restoreDefaults });
        // Of the commands registered here, only this one sets toolLabel and toolOrder.
        ui::registerCommand({ .popup = u"系统管理"_s,
                              .caption = u"退出系统"_s,
                              .order = 290,
                              .picture = u"exit"_s,
                              .run = exitSystem,
                              .toolLabel = u"退出系统"_s,
                              .toolOrder = 70 });
        ui::registerCommand({ .popup = u"帮助(&H)"_s,
                              .caption = u"青禾坊会员云签本2.0"_s,
                              .order = 300,
                              .picture = u"about"_s,
                              .run = about });
        ui::registerCommand({ .popup = u"帮助(&H)"_s,
                              .caption = u"版本升级"_s,
                              .order = 310,
                              .picture = u"upgrade"_s,
                              .run = checkUpgrade });
        ui::registerCommand({ .popup = u"帮助(&H)"_s,
                              .caption = u"访问官网"_s,
                              .order = 320,
                              .picture = u"website"_s,
                              .run = visitSite });
        // The picture names its command by caption, the same string as the visit-site registration
        // above.
        ui::registerHomePicture({ .tab = u"系统管理"_s,
                                  .label = u"访问官网"_s,
                                  .command = u"访问官网"_s,
                                  .x = 75,
                                  .y = 28 });
    }

} // namespace

// The accounts and sms registrations take the session; the others do not. InitInstance calls this
// before it prepares the data folder or connects to any database.
void registerWindows(Session &session)
{
    accounts::registerWindows(session);
    members::registerWindows();
    cashdesk::registerWindows();
    goods::registerWindows();
    sms::registerWindows(session);
    reports::registerWindows();
    registerShellCommands();
}

} // namespace tavelro::shell
