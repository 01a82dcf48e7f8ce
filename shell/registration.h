#pragma once
// What the program's windows register at start-up: every subsystem's commands and pictures, and
// the shell's own.

namespace tavelro::shell {

void registerWindows();

} // namespace tavelro::shell
