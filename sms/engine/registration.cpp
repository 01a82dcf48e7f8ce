#include "registration.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::sms {

void registerEngine()
{
    rights::registerRight({ u"短信服务中心"_s, u"短信平台"_s, 120, true });
    rights::registerRight({ u"短信模板"_s, u"短信平台"_s, 130, false });
    rights::registerRight({ u"通讯录"_s, u"短信平台"_s, 140, true });
    rights::registerRight({ u"发送短信"_s, u"短信平台"_s, 150, false });
}

} // namespace tavelro::sms
