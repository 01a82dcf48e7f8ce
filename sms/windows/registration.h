#pragma once
// What this subsystem's windows register at start-up: their commands and home-page pictures.

namespace tavelro::sms {

void registerWindows();

} // namespace tavelro::sms
