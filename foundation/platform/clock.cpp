/*
 * now() calls the clock held in a Seam, which reads the system's local time unless setClock put
 * another clock there. today() takes the date of now(), so fixing the clock fixes both.
 */
#include "clock.h"
#include "seam.h"

namespace tavelro::platform {

namespace {
Seam<ClockHandler> &handler()
{
    static Seam<ClockHandler> h([] { return QDateTime::currentDateTime(); });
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
    return handler().replace(std::move(clock));
}

} // namespace tavelro::platform
