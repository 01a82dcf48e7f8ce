#pragma once
// The add dialogs of this subsystem that the picker's 新增 opens.

namespace tavelro::accounts {

// Registers them with the picker; the start-up calls it once.
void registerPickerAddHandlers();

} // namespace tavelro::accounts
