#include "registration.h"

#include "xiaopiaodlg.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/workspace.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

namespace {
    // The dialog checks its own right before it reads anything.
    template<typename Dialog> void runOver(ui::Workspace &w)
    {
        Dialog dlg(w.session(), w.window());
        platform::runDialog(&dlg);
    }
} // namespace

// The windows still to come have their commands shown disabled.
void registerWindows()
{
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"会员消费"_s,
                          .order = 40,
                          .picture = u"consume"_s,
                          .toolLabel = u"会员消费"_s,
                          .toolOrder = 10 });
    ui::registerCommand({ .popup = u"会员管理"_s,
                          .caption = u"计时消费"_s,
                          .order = 50,
                          .right = u"计时消费"_s,
                          .picture = u"timer"_s });
    ui::registerCommand(
        { .popup = u"会员管理"_s, .caption = u"积分兑换"_s, .order = 60, .picture = u"gift"_s });
    ui::registerCommand({ .popup = u"系统管理"_s,
                          .caption = u"小票配置"_s,
                          .order = 270,
                          .picture = u"receipt"_s,
                          .run = runOver<CXiaopiaoDlg>,
                          .separatorBefore = true });
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"积分兑换"_s,
                              .command = u"积分兑换"_s,
                              .x = 75,
                              .y = 51,
                              .arrowFrom = u"会员管理"_s });
}

} // namespace tavelro::cashdesk
