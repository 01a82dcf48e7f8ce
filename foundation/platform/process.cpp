#include "process.h"

#include <cstdlib>

namespace tavelro::platform {

namespace {
void exitNow(int code)
{
    std::exit(code);
}
ExitHandler &handler()
{
    static ExitHandler h = exitNow;
    return h;
}
} // namespace

void exitProcess(int code)
{
    handler()(code);
    // A handler that returns would let the caller run on past its own end; stop here instead.
    std::exit(code);
}

ExitHandler setExitHandler(ExitHandler h)
{
    ExitHandler previous = handler();
    handler() = h ? std::move(h) : ExitHandler(exitNow);
    return previous;
}

} // namespace tavelro::platform
