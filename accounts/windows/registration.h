#pragma once
// What this subsystem's windows register at start-up: their commands, pictures and the add
// dialogs the pickers open.

namespace tavelro::accounts {

void registerWindows();

} // namespace tavelro::accounts
