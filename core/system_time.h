#pragma once

#include <cstdint>

// The calendar-time record the PC clock is set with: UTC, whole seconds.
// Field order and widths follow the Windows SYSTEMTIME record.
struct SystemTime
{
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;

    friend bool operator==(const SystemTime &, const SystemTime &) = default;
};
