#pragma once

#include <QDateTime>

#include <memory>

// The one place the program reads the time of day, so tests can set it.
class WallClock
{
public:
    virtual ~WallClock() = default;
    [[nodiscard]] virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

WallClock &wallClock();
void setWallClock(std::unique_ptr<WallClock> clock);
