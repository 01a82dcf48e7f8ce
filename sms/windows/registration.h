#pragma once
// What this subsystem's windows register at start-up: their commands and home-page pictures, and
// the service page that follows every notice the member and cash-desk windows queue.

namespace tavelro {
class Session;
}

namespace tavelro::sms {

void registerWindows(Session &session);

} // namespace tavelro::sms
