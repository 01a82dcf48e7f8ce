#pragma once
// What this subsystem's engine registers at start-up: its named rights.

namespace tavelro::reports {

void registerEngine();

} // namespace tavelro::reports
