#include "process.h"
#include "seam.h"

#include <cstdlib>

namespace tavelro::platform {

namespace {
void exitNow(int code)
{
    std::exit(code);
}
Seam<ExitHandler> &handler()
{
    static Seam<ExitHandler> h(exitNow);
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
    return handler().replace(std::move(h));
}

} // namespace tavelro::platform
