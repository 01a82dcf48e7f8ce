#include "registration.h"

#include "kinds.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

void registerEngine()
{
    rights::registerRight({ u"会员消费"_s, u"会员管理"_s, 30, true });
    rights::registerRight({ u"积分兑换"_s, u"会员管理"_s, 60, true });
    rights::registerRight({ u"计时消费"_s, u"会员管理"_s, 70, true });
    documents::registerKind(kinds::Sale);
    documents::registerKind(kinds::TimedSale);
}

} // namespace tavelro::cashdesk
