#pragma once
// What this subsystem's windows register at start-up: their commands and home-page pictures.

namespace tavelro::goods {

void registerWindows();

} // namespace tavelro::goods
