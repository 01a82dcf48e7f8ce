#include "clock.h"

namespace tavelro::platform {

namespace {
ClockHandler &handler()
{
    static ClockHandler h = [] { return QDateTime::currentDateTime(); };
    return h;
}
} // namespace

QDateTime now()
{
    return handler()();
}

QDate today()
{
    return now().date();
}

ClockHandler setClock(ClockHandler clock)
{
    ClockHandler previous = handler();
    handler() = clock ? std::move(clock) : ClockHandler([] { return QDateTime::currentDateTime(); });
    return previous;
}

} // namespace tavelro::platform
