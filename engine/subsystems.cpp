/*
 * Registers the accounts subsystem with the engine first, then the members subsystem.
 */
#include "subsystems.h"

#include "accounts/engine/registration.h"
#include "members/engine/registration.h"

namespace tavelro {

void registerEngine()
{
    accounts::registerEngine();
    members::registerEngine();
}

} // namespace tavelro
