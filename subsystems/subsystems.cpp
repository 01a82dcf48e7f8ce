#include "subsystems.h"

#include "accounts/engine/registration.h"
#include "cashdesk/engine/registration.h"
#include "foundation/db/rightscatalog.h"
#include "goods/engine/registration.h"
#include "members/engine/registration.h"
#include "reports/engine/registration.h"
#include "sms/engine/registration.h"

using namespace Qt::StringLiterals;

namespace tavelro {

void registerEngine()
{
    accounts::registerEngine();
    members::registerEngine();
    cashdesk::registerEngine();
    goods::registerEngine();
    sms::registerEngine();
    reports::registerEngine();
    // The program's own right: the backup of the data, which no subsystem owns.
    rights::registerRight({ u"备份数据"_s, u"其他"_s, 230, false });
}

} // namespace tavelro
