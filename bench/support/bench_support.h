#pragma once

// Small measuring tools shared by the benchmarks: clocks, the process's CPU time and peak memory,
// medians and percentiles, and the one line format every benchmark reports a figure in.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

inline qint64 nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
// Wall-clock time, for delays after a second boundary.
inline qint64 realtimeNs()
{
    return nanoseconds(CLOCK_REALTIME);
}
// A clock shared by every process on the machine, for spans across processes.
inline qint64 monotonicNs()
{
    return nanoseconds(CLOCK_MONOTONIC);
}
// CPU time of this whole process, every thread.
inline qint64 processCpuNs()
{
    return nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
}

// A "Key: value kB" line of /proc/<pid>/status, in KiB; 0 when unknown.
inline qint64 statusKiB(const QString &pid, const char *key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
// The most memory this process has held resident so far.
inline qint64 peakResidentKiB()
{
    return statusKiB(QStringLiteral("self"), "VmHWM:");
}

// The value below which the given share (0..1) of the values lie, nearest rank.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}
inline double median(const std::vector<double> &values)
{
    return percentile(values, 0.5);
}

// One figure for the benchmark table: "RESULT <key> <value>".
inline void result(const char *key, double value)
{
    std::printf("RESULT %s %.6g\n", key, value);
    std::fflush(stdout);
}

} // namespace bench
