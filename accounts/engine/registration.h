#pragma once
// What this subsystem's engine registers at start-up: its named rights.

namespace tavelro::accounts {

void registerEngine();

} // namespace tavelro::accounts
