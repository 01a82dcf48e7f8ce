#include "registration.h"
#include "pickeradd.h"

namespace tavelro::accounts {

void registerWindows()
{
    registerPickerAddHandlers();
}

} // namespace tavelro::accounts
