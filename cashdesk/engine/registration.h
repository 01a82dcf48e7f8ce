#pragma once
// What this subsystem's engine registers at start-up: its named rights and its document kinds.

namespace tavelro::cashdesk {

void registerEngine();

} // namespace tavelro::cashdesk
