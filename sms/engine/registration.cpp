/*
 * Registers the SMS engine at start-up: the address-book search, the two pickers, and four rights
 * under the group 短信平台.
 */
#include "registration.h"

#include "listsearch.h"
#include "pickermode.h"

#include "foundation/db/rightscatalog.h"

using namespace Qt::StringLiterals;

namespace tavelro::sms {

void registerEngine()
{
    registerListSearch();
    registerPickerModes();
    rights::registerRight({ RightSmsCentre, u"短信平台"_s, 120, true });
    rights::registerRight({ RightTemplates, u"短信平台"_s, 130, false });
    rights::registerRight({ RightContacts, u"短信平台"_s, 140, true });
    rights::registerRight({ RightSend, u"短信平台"_s, 150, false });
}

} // namespace tavelro::sms
