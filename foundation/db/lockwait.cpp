/*
 * Waits for another connection's lock by the clock, sleeping briefly between SQLite's retries
 * until the limit passes or stop is set.
 */
#include "lockwait.h"

#include <algorithm>
#include <thread>

namespace tavelro::db {

int LockWait::handler(void *wait, int attempt)
{
    auto *self = static_cast<LockWait *>(wait);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        self->since = now;
    if ((self->stop && self->stop->load()) || now - self->since >= self->limit)
        return 0;
    // Sleeps 1 ms at first, then one more each try, never over 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt + 1, 10)));
    return 1;
}

} // namespace tavelro::db
