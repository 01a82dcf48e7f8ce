#pragma once
// What this subsystem's engine registers at start-up: its named rights.

namespace tavelro::members {

void registerEngine();

} // namespace tavelro::members
