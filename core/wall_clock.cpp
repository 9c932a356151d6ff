#include "wall_clock.h"

namespace {
std::unique_ptr<WallClock> &current()
{
    static std::unique_ptr<WallClock> clock;
    return clock;
}
} // namespace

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
