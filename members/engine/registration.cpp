#include "registration.h"

#include "kinds.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::members {

void registerEngine()
{
    rights::registerRight({ u"会员类别"_s, u"会员管理"_s, 10, false });
    rights::registerRight({ u"会员信息"_s, u"会员管理"_s, 20, true });
    rights::registerRight({ u"会员充值"_s, u"会员管理"_s, 40, true });
    rights::registerRight({ u"会员续卡"_s, u"会员管理"_s, 50, true });
    rights::registerRight({ u"小票配置"_s, u"其他"_s, 240, false });
    documents::registerKind(kinds::Recharge);
    documents::registerKind(kinds::Renewal);
}

} // namespace tavelro::members
