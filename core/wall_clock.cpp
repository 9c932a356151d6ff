#include "wall_clock.h"

#include "kernel_time.h"

#include <QElapsedTimer>

#include <chrono>
#include <typeinfo>

namespace {
std::unique_ptr<WallClock> &current()
{
    static std::unique_ptr<WallClock> clock;
    return clock;
}
} // namespace

std::int64_t WallClock::nowNs() const
{
    if (!isSystemClock())
        return now().toMSecsSinceEpoch() * 1'000'000;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t WallClock::monotonicNs() const
{
    if (!isSystemClock())
        return nowNs();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t WallClock::bootTimeNs() const
{
    return isSystemClock() ? machineBootTimeNs() : monotonicNs();
}

bool WallClock::isSystemClock() const
{
    return typeid(*this) == typeid(WallClock);
}

WallClock &wallClock()
{
    auto &clock = current();
    if (!clock)
        clock = std::make_unique<WallClock>();
    return *clock;
}

void setWallClock(std::unique_ptr<WallClock> clock)
{
    current() = std::move(clock);
}

qint64 monotonicMs()
{
    static QElapsedTimer sinceStart;
    if (!sinceStart.isValid())
        sinceStart.start();
    return sinceStart.elapsed();
}
