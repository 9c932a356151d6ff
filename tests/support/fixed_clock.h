#pragma once

#include "wall_clock.h"

// A clock that stands still until the test moves it.
class FixedClock : public WallClock
{
public:
    explicit FixedClock(QDateTime at)
        : at_(std::move(at))
    {
    }
    [[nodiscard]] QDateTime now() const override { return at_; }
    void set(const QDateTime &at) { at_ = at; }
    void advance(qint64 msecs) { at_ = at_.addMSecs(msecs); }

private:
    QDateTime at_;
};
