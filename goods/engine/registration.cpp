/*
 * Registers the goods engine at start-up: its list searches, its picker, its three rights under
 * their groups, and the purchase and return document kinds.
 */
#include "registration.h"

#include "kinds.h"
#include "listsearch.h"
#include "pickermode.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::goods {

void registerEngine()
{
    registerListSearch();
    registerPickerMode();
    rights::registerRight({ RightGoods, u"基础信息"_s, 80, true });
    rights::registerRight({ RightOrders, u"基础信息"_s, 110, true });
    rights::registerRight({ RightStock, u"数据报表"_s, 200, true });
    documents::registerKind(kinds::Purchase);
    documents::registerKind(kinds::Return);
}

} // namespace tavelro::goods
