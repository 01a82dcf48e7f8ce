/*
 * Registers, in one call, the list search, three named rights in the 会员管理 group with the numbers
 * 30, 60 and 70, and the recharge, sale and timed-sale document kinds.
 */
#include "registration.h"

#include "kinds.h"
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
    documents::registerKind(kinds::Recharge);
    documents::registerKind(kinds::Sale);
    documents::registerKind(kinds::TimedSale);
}

} // namespace tavelro::cashdesk
