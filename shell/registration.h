#pragma once
// What the program's windows register at start-up: every subsystem's commands and pictures, and
// the shell's own.

namespace tavelro {
class Session;
}

namespace tavelro::shell {

// The session is the one the pickers' add dialogs work in.
void registerWindows(Session &session);

} // namespace tavelro::shell
