#pragma once
// What this subsystem's windows register at start-up: their commands, the home page's pictures
// and the add dialog the store picker opens, which works in the given session.

namespace tavelro {
class Session;
}

namespace tavelro::accounts {

void registerWindows(Session &session);

} // namespace tavelro::accounts
