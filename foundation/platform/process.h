#pragma once
// Ending the process goes through one function, so a test observes the exit code instead of dying.
// A test's handler typically throws ProcessExit, which unwinds to the test like the real exit would
// end everything after the call.

#include <functional>

namespace tavelro::platform {

struct ProcessExit
{
    int code;
};

using ExitHandler = std::function<void(int)>;

[[noreturn]] void exitProcess(int code);
ExitHandler setExitHandler(ExitHandler handler);

} // namespace tavelro::platform
