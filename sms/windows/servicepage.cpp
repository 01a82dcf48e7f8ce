#include "servicepage.h"

namespace tavelro::sms {

// The page comes with the browser window; until then a send ends without it.
void openServicePage(QWidget *)
{
}

} // namespace tavelro::sms
