#pragma once
// How a connection to the embedded file waits for a lock another connection holds: by the clock,
// looking again every few milliseconds. SQLite's own busy time-out adds up the sleeps it asked
// for, so on a loaded machine it waits two or three times as long; once it has waited a quarter
// of a second it sleeps 100 ms at a time, and sleeps through a stop.

#include <atomic>
#include <chrono>

namespace tavelro::db {

struct LockWait
{
    std::chrono::milliseconds limit;
    // When set, the wait gives up as soon as it is true (the program's end must not wait).
    const std::atomic<bool> *stop = nullptr;
    std::chrono::steady_clock::time_point since {}; // the waiting thread's own

    // SQLite's busy handler over a LockWait: sqlite3_busy_handler(handle, &LockWait::handler, &w).
    static int handler(void *wait, int attempt);
};

} // namespace tavelro::db
