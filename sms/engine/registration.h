#pragma once
// What this subsystem's engine registers at start-up: its named rights.

namespace tavelro::sms {

void registerEngine();

} // namespace tavelro::sms
