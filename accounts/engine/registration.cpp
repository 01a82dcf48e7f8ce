#include "registration.h"

#include "listsearch.h"
#include "pickermode.h"

#include "foundation/db/rightscatalog.h"

namespace tavelro::accounts {

void registerEngine()
{
    registerListSearch();
    registerPickerMode();
    // The orders keep the places these rights have always had among everyone's, in the rights
    // dialog and in a new account's initial data.
    rights::registerRight(
        { RightEmployees, QStringLiteral("基础信息"), 90, false });
    rights::registerRight({ RightStores, QStringLiteral("基础信息"), 100, false });
    rights::registerRight({ RightChangeOperator, QStringLiteral("其他"), 210, true });
    rights::registerRight({ RightPassword, QStringLiteral("其他"), 220, true });
}

} // namespace tavelro::accounts
