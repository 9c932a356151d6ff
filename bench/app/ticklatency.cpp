// How late after each wall-clock boundary the clock timers tick: runs a one-second and a
// half-second timer for a while and prints the lateness (ms) at its minimum, median and maximum.
// Run: ticklatency [seconds]
#include "wall_clock_timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void measure(WallClockTimer &timer, std::vector<qint64> &lateness)
{
    QObject::connect(&timer, &WallClockTimer::timeout, &timer, [&timer, &lateness] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        lateness.push_back(now % timer.interval());
    });
    timer.start();
}

void report(const char *name, std::vector<qint64> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("%-22s ticks %4zu  lateness ms: min %lld  median %lld  max %lld\n", name, values.size(),
        static_cast<long long>(values.front()), static_cast<long long>(values[values.size() / 2]),
        static_cast<long long>(values.back()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    WallClockTimer clockTick(1000, 3);
    WallClockTimer halfSecond(500, 2);
    std::vector<qint64> clockLateness, halfLateness;
    measure(clockTick, clockLateness);
    measure(halfSecond, halfLateness);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    report("1000 ms (clock)", clockLateness);
    report("500 ms (beacons)", halfLateness);
    return 0;
}
