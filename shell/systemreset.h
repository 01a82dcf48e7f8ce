#pragma once
// The end of either reset of a shop account (accounts/engine/accountreset.h): the defaults come
// back from the provisioning of the next start, so each starts the program anew.

namespace tavelro::shell {

// Starts the program again and ends this one with exit code 0. The instance lock goes first, so
// the new instance does not find this one still running.
[[noreturn]] void restartProgram();

} // namespace tavelro::shell
