#include "registration.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::reports {

void registerEngine()
{
    rights::registerRight({ RightJournal, u"数据报表"_s, 160, true });
    rights::registerRight({ RightFinances, u"数据报表"_s, 170, true });
    rights::registerRight({ RightConsumption, u"数据报表"_s, 180, true });
    rights::registerRight({ RightPoints, u"数据报表"_s, 190, true });
}

} // namespace tavelro::reports
