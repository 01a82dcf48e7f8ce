#pragma once
// What this subsystem's engine registers at start-up: its named rights and its document kinds.

namespace tavelro::goods {

void registerEngine();

} // namespace tavelro::goods
