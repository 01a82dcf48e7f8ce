/*
 * Registers what this subsystem adds to the application shell: five menu commands under two
 * popups, two home-page pictures and the store picker's add handler. List commands open through
 * ui::openList with their view type. Dialog commands open through runOver, which builds the dialog
 * over the workspace's session and window and runs it. The pictures name their commands by the
 * same caption text the commands are registered with. registerWindows runs registerCommands first,
 * then installs the picker handler, which keeps a reference to the session it is given.
 */
#include "registration.h"
#include "accounts/engine/registration.h"

#include "dengludlg.h"
#include "mimadlg.h"
#include "quanxiandlg.h"
#include "shangdiandlg.h"
#include "shangdianview.h"
#include "yuangongview.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/workspace.h"
#include "foundation/ui/xuanzedlg.h"

namespace tavelro::accounts {

namespace {

    // Builds the dialog on the stack with the workspace's session and its window as parent, so the
    // dialog lives only for this run; the run's result is dropped.
    template<typename Dialog> void runOver(ui::Workspace &w)
    {
        Dialog dlg(w.session(), w.window());
        platform::runDialog(&dlg);
    }

    void registerCommands()
    {
        // The orders keep the places these commands have always had in the menu bar.
        const QString basics = QStringLiteral("基本信息");
        const QString system = QStringLiteral("系统管理");
        ui::registerCommand({ .popup = basics,
                              .caption = QStringLiteral("员工信息"),
                              .order = 80,
                              .picture = QStringLiteral("staff"),
                              .run = ui::openList<CYuangongView> });
        ui::registerCommand({ .popup = basics,
                              .caption = QStringLiteral("门店信息"),
                              .order = 90,
                              .picture = QStringLiteral("store"),
                              .run = ui::openList<CShangdianView> });
        // The only command here that carries a .right; the other four carry none.
        ui::registerCommand({ .popup = system,
                              .caption = QStringLiteral("更换操作员"),
                              .order = 220,
                              .right = RightChangeOperator,
                              .picture = QStringLiteral("login"),
                              .run = runOver<CDengluDlg> });
        ui::registerCommand({ .popup = system,
                              .caption = QStringLiteral("权限设置"),
                              .order = 230,
                              .picture = QStringLiteral("rights"),
                              .run = runOver<CQuanxianDlg> });
        ui::registerCommand({ .popup = system,
                              .caption = QStringLiteral("修改密码"),
                              .order = 240,
                              .picture = QStringLiteral("password"),
                              .run = runOver<CMimaDlg> });

        // The .command text repeats the caption of the 权限设置 command above, as the next picture
        // does for 修改密码; a picture and its command change together.
        ui::registerHomePicture({ .tab = system,
                                  .label = QStringLiteral("权限设置"),
                                  .command = QStringLiteral("权限设置"),
                                  .x = 33,
                                  .y = 27 });
        ui::registerHomePicture({ .tab = system,
                                  .label = QStringLiteral("修改密码"),
                                  .command = QStringLiteral("修改密码"),
                                  .x = 55,
                                  .y = 28 });
    }

} // namespace

void registerWindows(Session &session)
{
    registerCommands();
    // The store dialog opened by a picker saves one store and closes; the picker then lists it.
    CXuanzeDlg::setAddHandler(QStringLiteral("选择门店"), [&session](QWidget *parent) {
        CShangdianDlg dlg(session, parent);
        dlg.m_opener = CShangdianDlg::Opener::Picker;
        dlg.m_mode = CShangdianDlg::Mode::Add;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    });
}

} // namespace tavelro::accounts
