/*
 * Registers the member windows with the shell's registries: the menu commands with their pictures
 * and toolbar buttons, the home-page pictures tied to those commands, the opener that shows a
 * stored renewal from its number, and the member picker's add action. Nothing here opens a window
 * at once; the registries call the lambdas later, and each of them builds its dialog on the stack
 * and runs it over the window or picker it is given.
 */
#include "registration.h"
#include "members/engine/kinds.h"
#include "members/engine/registration.h"

#include "hyleiview.h"
#include "hyxinxiview.h"
#include "hyxinxidlg.h"
#include "hyxukadlg.h"
#include "lianjiedlg.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/xuanzedlg.h"
#include "goods/windows/documentopeners.h"

using namespace Qt::StringLiterals;

namespace tavelro::members {

// The member windows' menu commands, home-page pictures and picker add dialogs.
void registerWindows()
{
    // Any operator opens the list, a new one each time; its delete asks for the right.
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"会员类别"_s,
                          .order = 0,
                          .picture = u"cardtype"_s,
                          .run = ui::openList<CHyleiView> });
    // The toolLabel and toolOrder fields give this command a toolbar button as well as its menu
    // entry; the card type command above has none.
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"会员信息"_s,
                          .order = 10,
                          .picture = u"member"_s,
                          .run = ui::openList<CHyxinxiView>,
                          .toolLabel = u"会员信息"_s,
                          .toolOrder = 0 });
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"会员续卡"_s,
                          .order = 30,
                          .picture = u"renew"_s,
                          // The dialog checks its right itself, before anything is read.
                          .run =
                              [](ui::Workspace &w) {
                                  CHyxukaDlg dlg(w.session(), w.window());
                                  platform::runDialog(&dlg);
                              },
                          .toolLabel = u"会员续卡"_s,
                          .toolOrder = 30 });
    // RightMembers keeps the import behind the member right, unlike the renewal, and
    // separatorBefore sets it off from the commands before it.
    ui::registerCommand({ .popup = u"系统管理"_s,
                          .caption = u"导入2.0会员"_s,
                          .order = 280,
                          .right = RightMembers,
                          .picture = u"import"_s,
                          .run =
                              [](ui::Workspace &w) {
                                  CLianjieDlg dlg(w.session(), w.window());
                                  platform::runDialog(&dlg);
                              },
                          .separatorBefore = true });
    // A home picture names its command by caption, so 会员类别 here must match the caption registered
    // above; renaming a command's caption means renaming it here too.
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"会员类型"_s,
                              .command = u"会员类别"_s,
                              .x = 30,
                              .y = 27 });
    // arrowFrom names another picture by its label, so the tab draws type, then member, then
    // recharge and renewal.
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"会员管理"_s,
                              .command = u"会员信息"_s,
                              .x = 55,
                              .y = 27,
                              .arrowFrom = u"会员类型"_s });
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"会员充值"_s,
                              .command = u"会员充值"_s,
                              .x = 75,
                              .y = 8,
                              .arrowFrom = u"会员管理"_s });
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"会员续卡"_s,
                              .command = u"会员续卡"_s,
                              .x = 75,
                              .y = 30,
                              .arrowFrom = u"会员管理"_s });
    // Gives the home labels the same picture names as their commands, so a label and its menu
    // entry show one image.
    ui::registerPicture(u"会员类型"_s, u"cardtype"_s);
    ui::registerPicture(u"会员管理"_s, u"member"_s);

    // A stored renewal, opened from the operation journal to reprint or void it.
    goods::registerDocumentOpener(kinds::Renewal.lei, [](Session &session, QWidget *parent,
                                                         const QString &bianhao) {
        // View mode with the number set before the dialog runs, so it shows that stored renewal,
        // as the journal's reprint and void need, instead of a new one.
        CHyxukaDlg dlg(session, parent);
        dlg.m_mode = CHyxukaDlg::Mode::View;
        dlg.m_strBianhao = bianhao;
        platform::runDialog(&dlg);
    });

    // The member picker's 新增 issues one card and closes; the picker then lists the newest card.
    CXuanzeDlg::setAddHandler(u"选择会员"_s, [](QWidget *parent) {
        // The handler receives only the parent widget; only when that parent is the picker itself
        // can its session be reached, so under any other parent the add is declined.
        auto *picker = qobject_cast<CXuanzeDlg *>(parent);
        if (!picker)
            return false;
        // The card dialog opens over the picker in Add mode with the Picker opener; its acceptance
        // is what tells the picker a card was issued.
        CHyxinxiDlg dlg(picker->m_session, picker);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        dlg.m_opener = CHyxinxiDlg::Opener::Picker;
        return platform::runDialog(&dlg) == QDialog::Accepted;
    });
}

} // namespace tavelro::members
