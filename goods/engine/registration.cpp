#include "registration.h"

#include "kinds.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::goods {

void registerEngine()
{
    rights::registerRight({ u"商品服务信息"_s, u"基础信息"_s, 80, true });
    rights::registerRight({ u"商品进退货"_s, u"基础信息"_s, 110, true });
    rights::registerRight({ u"库存状况"_s, u"数据报表"_s, 200, true });
    documents::registerKind(kinds::Purchase);
    documents::registerKind(kinds::Return);
}

} // namespace tavelro::goods
