#pragma once

#include <QDateTime>

#include <cstdint>
#include <memory>

// The one place the program reads the time of day, so tests can set it.
class WallClock
{
public:
    virtual ~WallClock() = default;
    [[nodiscard]] virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // The same moment in nanoseconds since 1970-01-01 UTC, what a time server's answer is set
    // against: the system clock's own to the nanosecond; a stand-in's now() unless it has finer.
    [[nodiscard]] virtual std::int64_t nowNs() const;
    // A clock that never jumps, in nanoseconds from an arbitrary start (CLOCK_MONOTONIC): setting
    // the time of day moves nowNs() against it, the passing of time moves both. A stand-in's
    // reading never jumps unless it says so.
    [[nodiscard]] virtual std::int64_t monotonicNs() const;
    // A clock that never jumps and goes on while the machine sleeps (CLOCK_BOOTTIME), for spans of
    // hours: against it, the time of day moves only when somebody sets it, a suspend included. A
    // stand-in's reading is its monotonicNs().
    [[nodiscard]] virtual std::int64_t bootTimeNs() const;
    // True for the system's own clock, not a stand-in: only its readings match the times the kernel
    // stamps on arriving datagrams.
    [[nodiscard]] bool isSystemClock() const;
};

WallClock &wallClock();
void setWallClock(std::unique_ptr<WallClock> clock);

// Milliseconds since the program first asked, on a clock that never jumps (not even when the PC
// clock is set): for spacing and waiting, never for the time of day.
[[nodiscard]] qint64 monotonicMs();
