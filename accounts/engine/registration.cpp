#include "registration.h"

#include "foundation/db/rightscatalog.h"

namespace tavelro::accounts {

void registerEngine()
{
    // The orders keep the places these rights have always had among everyone's, in the rights
    // dialog and in a new account's initial data.
    rights::registerRight(
        { QStringLiteral("员工用户信息"), QStringLiteral("基础信息"), 90, false });
    rights::registerRight({ QStringLiteral("门店信息"), QStringLiteral("基础信息"), 100, false });
    rights::registerRight({ QStringLiteral("更换操作员"), QStringLiteral("其他"), 210, true });
    rights::registerRight({ QStringLiteral("修改密码"), QStringLiteral("其他"), 220, true });
}

} // namespace tavelro::accounts
