#include "registration.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::reports {

void registerEngine()
{
    rights::registerRight({ u"会员操作流水"_s, u"数据报表"_s, 160, true });
    rights::registerRight({ u"会员财务状况"_s, u"数据报表"_s, 170, true });
    rights::registerRight({ u"会员消费状况"_s, u"数据报表"_s, 180, true });
    rights::registerRight({ u"会员积分状况"_s, u"数据报表"_s, 190, true });
}

} // namespace tavelro::reports
