#include "servicepage.h"

namespace tavelro::sms {

// The page and the word list come with their windows; until then a send ends without them.
void openServicePage(QWidget *)
{
}

void showSensitiveWords(QWidget *)
{
}

} // namespace tavelro::sms
