#pragma once
// What this subsystem's engine registers at start-up: its named rights.

namespace tavelro::goods {

void registerEngine();

} // namespace tavelro::goods
