#pragma once
// Several workstations at once: each worker runs on its own thread (and opens its own
// connections there), as separate programs on one service would.

#include <functional>

namespace tavelro::test {

// Runs work(0) .. work(workers - 1) at the same time and waits for all of them. A database error
// in a worker is logged and counted; the result is the number of workers that failed, or -1 when
// one did not finish within two minutes.
int runWorkstations(int workers, const std::function<void(int worker)> &work);

} // namespace tavelro::test
