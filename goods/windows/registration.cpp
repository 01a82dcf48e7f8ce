#include "registration.h"

#include "foundation/ui/commands.h"

using namespace Qt::StringLiterals;

namespace tavelro::goods {

// The windows are still to come: their commands are shown disabled.
void registerWindows()
{
    ui::registerCommand({ .popup = u"基本信息"_s,
                          .caption = u"商品服务信息"_s,
                          .order = 70,
                          .picture = u"goods"_s });
    ui::registerCommand({ .popup = u"商品进退货"_s,
                          .caption = u"进货单"_s,
                          .order = 100,
                          .picture = u"purchase"_s });
    ui::registerCommand(
        { .popup = u"商品进退货"_s, .caption = u"退货单"_s, .order = 110, .picture = u"return"_s });
    ui::registerCommand({ .popup = u"数据查询"_s,
                          .caption = u"库存状况"_s,
                          .order = 210,
                          .right = u"库存状况"_s,
                          .picture = u"stock"_s,
                          .separatorBefore = true });
    ui::registerPicture(u"商品信息"_s, u"goods"_s);
}

} // namespace tavelro::goods
