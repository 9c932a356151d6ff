#pragma once

// Whether a measured offset lies within a tolerance, given how far the measurement itself may be
// off: within only when even the worst case is, outside only when even the best case is not, and
// undetermined when the measurement cannot tell.
enum class ClockVerdict { Within, Outside, Undetermined };

[[nodiscard]] inline ClockVerdict clockVerdict(double offsetMs, double errorBoundMs, double toleranceMs)
{
    const double magnitude = offsetMs < 0 ? -offsetMs : offsetMs;
    if (magnitude + errorBoundMs <= toleranceMs)
        return ClockVerdict::Within;
    if (magnitude - errorBoundMs > toleranceMs)
        return ClockVerdict::Outside;
    return ClockVerdict::Undetermined;
}
