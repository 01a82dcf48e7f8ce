#pragma once
// What every benchmark here measures with: a piece of work's wall time in milliseconds, and the
// median of a run's samples.

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFile>
#include <malloc.h>
#include <sys/resource.h>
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

// The process's processor time so far (user and system) in milliseconds: on a shared machine the
// wall time also holds the waits for a processor, this does not.
inline double processorMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A figure of the process's memory in /proc/self/status, in kB: VmRSS now, VmHWM its peak.
inline qint64 memoryKb(QByteArrayView field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts counting the process's peak memory afresh (Linux: writing 5 to clear_refs resets it),
// after the heap gave back what is free, so that new memory is not taken from it unseen; returns
// the memory in use now, in kB, to measure the growth of the peak from. A peak it cannot reset
// would count what came before: the run stops.
inline qint64 restartPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot reset the peak memory");
    clear.close();
    return memoryKb("VmRSS:");
}

// One warm-up of each side, then `rounds` pairs, each side timed alone, the sides alternating which
// goes first.
struct Pairs
{
    std::vector<double> layer, raw, ratios;
};

inline Pairs alternate(int rounds, const std::function<void()> &layer,
                       const std::function<void()> &raw)
{
    Pairs p;
    layer();
    raw();
    for (int i = 1; i <= rounds; ++i) {
        double l = 0, r = 0;
        if (i % 2) {
            l = timed(layer);
            r = timed(raw);
        } else {
            r = timed(raw);
            l = timed(layer);
        }
        p.layer.push_back(l);
        p.raw.push_back(r);
        p.ratios.push_back(l / r);
    }
    return p;
}

} // namespace tavelro::bench
