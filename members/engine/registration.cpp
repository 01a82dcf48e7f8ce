#include "registration.h"

namespace tavelro::members {

void registerEngine()
{
}

} // namespace tavelro::members
