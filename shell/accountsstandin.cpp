// The accounts windows' commands and pictures, standing in here until the accounts subsystem
// registers them itself in accounts::registerWindows(). Delete this file when it does.

#include "accounts/windows/dengludlg.h"
#include "accounts/windows/mimadlg.h"
#include "accounts/windows/quanxiandlg.h"
#include "accounts/windows/shangdianview.h"
#include "accounts/windows/yuangongview.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/workspace.h"

using namespace Qt::StringLiterals;

namespace tavelro::shell {

namespace {

    // Constructs the dialog on the stack with the workspace's window as parent and hands it to
    // platform::runDialog; the dialog is destroyed when this returns, so runDialog must be done
    // with it by then.
    template<typename Dialog> void runDialog(ui::Workspace &w)
    {
        Dialog dlg(w.window());
        platform::runDialog(&dlg);
    }

    // The view is created on the workspace's session and handed to openView before OnInitialUpdate
    // runs, so its initial update happens once it is placed.
    template<typename View> void openList(ui::Workspace &w)
    {
        auto *view = new View(w.session());
        w.openView(view);
        view->OnInitialUpdate();
    }

} // namespace

void registerAccountsStandIn()
{
    // Registration happens at most once: when findCommand already gives 门店信息 a caption, these
    // commands count as registered and nothing is added again.
    if (!ui::findCommand(u"门店信息").caption.isEmpty())
        return;
    // The order values place each command among the other subsystems' commands in its popup; only
    // 更换操作员 names a right, which the main frame's runCommand checks before running it.
    ui::registerCommand({ .popup = u"基本信息"_s,
                          .caption = u"员工信息"_s,
                          .order = 80,
                          .picture = u"staff"_s,
                          .run = openList<CYuangongView> });
    ui::registerCommand({ .popup = u"基本信息"_s,
                          .caption = u"门店信息"_s,
                          .order = 90,
                          .picture = u"store"_s,
                          .run = openList<CShangdianView> });
    ui::registerCommand({ .popup = u"系统管理"_s,
                          .caption = u"更换操作员"_s,
                          .order = 220,
                          .right = u"更换操作员"_s,
                          .picture = u"login"_s,
                          .run = runDialog<CDengluDlg> });
    ui::registerCommand({ .popup = u"系统管理"_s,
                          .caption = u"权限设置"_s,
                          .order = 230,
                          .picture = u"rights"_s,
                          .run = runDialog<CQuanxianDlg> });
    ui::registerCommand({ .popup = u"系统管理"_s,
                          .caption = u"修改密码"_s,
                          .order = 240,
                          .picture = u"password"_s,
                          .run = runDialog<CMimaDlg> });
    // A home picture names its command by caption, so these must match the captions registered
    // above; x and y are percent of the home page.
    ui::registerHomePicture({ .tab = u"系统管理"_s,
                              .label = u"权限设置"_s,
                              .command = u"权限设置"_s,
                              .x = 33,
                              .y = 27 });
    ui::registerHomePicture({ .tab = u"系统管理"_s,
                              .label = u"修改密码"_s,
                              .command = u"修改密码"_s,
                              .x = 55,
                              .y = 28 });
}

} // namespace tavelro::shell
