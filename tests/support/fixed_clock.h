#pragma once

#include "wall_clock.h"

#include <atomic>
#include <chrono>

// A clock that stands still until the test moves it: advance() lets time pass, set() changes the
// time of day as a clock setter would, and only that moves it against the clock that never jumps.
class FixedClock : public WallClock
{
public:
    explicit FixedClock(QDateTime at)
        : at_(std::move(at))
    {
    }
    [[nodiscard]] QDateTime now() const override { return at_; }
    [[nodiscard]] std::int64_t monotonicNs() const override { return nowNs() - changedNs_; }
    void set(const QDateTime &at)
    {
        changedNs_ += at_.msecsTo(at) * 1'000'000;
        at_ = at;
    }
    void advance(qint64 msecs) { at_ = at_.addMSecs(msecs); }

private:
    QDateTime at_;
    std::int64_t changedNs_ = 0;
};

// A clock that reads a count of nanoseconds since 1970-01-01 UTC the test keeps and moves itself, for
// time-server arithmetic finer than a millisecond.
class NanosecondClock : public WallClock
{
public:
    explicit NanosecondClock(const qint64 &nowNs)
        : nowNs_(nowNs)
    {
    }
    [[nodiscard]] QDateTime now() const override
    {
        return QDateTime::fromMSecsSinceEpoch(nowNs_ / 1'000'000, Qt::UTC);
    }
    [[nodiscard]] std::int64_t nowNs() const override { return nowNs_; }

private:
    const qint64 &nowNs_;
};

// The system's clock moved by an offset the test sets and moves, read from any thread: for a case
// where real time passes (a sound server plays a recording) but the time of day must be the one the
// recording was made for.
class ShiftedClock : public WallClock
{
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(nowNs() / 1'000'000); }
    [[nodiscard]] std::int64_t nowNs() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count()
            + offsetNs_.load();
    }
    void setOffsetNs(std::int64_t offsetNs) { offsetNs_.store(offsetNs); }

private:
    std::atomic<std::int64_t> offsetNs_ {0};
};
