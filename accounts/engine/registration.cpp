#include "registration.h"

namespace tavelro::accounts {

void registerEngine()
{
}

} // namespace tavelro::accounts
