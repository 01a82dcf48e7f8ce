/*
 * Registers the member engine's pieces at start-up: its list search, the member picker, five
 * rights (each with a group, a number and a flag), and the renewal document kind.
 */
#include "registration.h"

#include "kinds.h"
#include "listsearch.h"
#include "pickermode.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::members {

void registerEngine()
{
    registerListSearch();
    registerPickerMode();
    rights::registerRight({ RightCardTypes, u"会员管理"_s, 10, false });
    rights::registerRight({ RightMembers, u"会员管理"_s, 20, true });
    rights::registerRight({ RightRecharge, u"会员管理"_s, 40, true });
    rights::registerRight({ RightRenewal, u"会员管理"_s, 50, true });
    rights::registerRight({ RightReceiptSettings, u"其他"_s, 240, false });
    documents::registerKind(kinds::Renewal);
}

} // namespace tavelro::members
