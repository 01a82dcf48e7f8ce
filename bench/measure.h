#pragma once
// What every benchmark here measures with: a piece of work's wall time in milliseconds, and the
// median of a run's samples.

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace tavelro::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

} // namespace tavelro::bench
