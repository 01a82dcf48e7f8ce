#include "registration.h"

#include "foundation/ui/commands.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

// The windows are still to come: their commands are shown disabled.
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
    ui::registerHomePicture({ .tab = u"会员管理"_s,
                              .label = u"积分兑换"_s,
                              .command = u"积分兑换"_s,
                              .x = 75,
                              .y = 51,
                              .arrowFrom = u"会员管理"_s });
}

} // namespace tavelro::cashdesk
