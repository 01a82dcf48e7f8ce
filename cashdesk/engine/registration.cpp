#include "registration.h"

#include "listsearch.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

void registerEngine()
{
    registerListSearch();
    rights::registerRight({ RightConsumption, u"会员管理"_s, 30, true });
    rights::registerRight({ RightRedemption, u"会员管理"_s, 60, true });
    rights::registerRight({ RightTimedConsumption, u"会员管理"_s, 70, true });
}

} // namespace tavelro::cashdesk
