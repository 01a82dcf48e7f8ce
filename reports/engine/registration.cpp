#include "registration.h"

#include "memberreports.h"

#include "foundation/db/rightscatalog.h"
#include "foundation/db/upkeep.h"

using namespace Qt::StringLiterals;

namespace tavelro::reports {

void registerEngine()
{
    rights::registerRight({ RightJournal, u"数据报表"_s, 160, true });
    rights::registerRight({ RightFinances, u"数据报表"_s, 170, true });
    rights::registerRight({ RightConsumption, u"数据报表"_s, 180, true });
    rights::registerRight({ RightPoints, u"数据报表"_s, 190, true });
    // A shop that never opens the member reports still has its kept figures folded: one row per
    // change of a balance would otherwise pile up until a report folds them.
    db::registerUpkeep(u"member totals"_s, foldMemberTotals);
}

} // namespace tavelro::reports
