#include "fuzz_check.h"
#include "time_protocol.h"

#include <QByteArray>

// Any bytes as a Time-protocol reply: only four bytes make a time, the time lies in the 136 years
// the protocol can name from 1990 on, its calendar fields are in range, and converting the date
// back gives the count of seconds it came from.

namespace {

bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(std::int64_t year, unsigned month)
{
    constexpr unsigned Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}

// Leap years from year 1 to `year` inclusive.
std::int64_t leapYearsThrough(std::int64_t year)
{
    return year / 4 - year / 100 + year / 400;
}

// Days from 1900-01-01 to the given date, counted the plain way: whole years, then whole months.
std::int64_t daysSince1900(std::int64_t year, unsigned month, unsigned day)
{
    std::int64_t days = 365 * (year - 1900) + leapYearsThrough(year - 1) - leapYearsThrough(1899);
    for (unsigned m = 1; m < month; ++m)
        days += daysInMonth(year, m);
    return days + day - 1;
}

// The calendar time is well formed and names exactly `seconds` after 1900-01-01 00:00:00.
void checkCalendarTime(const SystemTime &t, std::int64_t seconds)
{
    FUZZ_CHECK(t.wYear >= 1900);
    FUZZ_CHECK(t.wMonth >= 1 && t.wMonth <= 12);
    FUZZ_CHECK(t.wDay >= 1 && t.wDay <= daysInMonth(t.wYear, t.wMonth));
    FUZZ_CHECK(t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60);
    FUZZ_CHECK(t.wDayOfWeek == 0 && t.wMilliseconds == 0);
    const std::int64_t back
        = daysSince1900(t.wYear, t.wMonth, t.wDay) * 86'400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    FUZZ_CHECK(back == seconds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<std::int64_t> seconds = TimeProtocol::secondsSince1900(reply);
    const std::optional<SystemTime> time = TimeProtocol::systemTimeFromReply(reply);
    FUZZ_CHECK(seconds.has_value() == (size == 4));
    FUZZ_CHECK(time.has_value() == (size == 4));

    if (seconds) {
        const std::uint32_t raw = std::uint32_t {data[0]} << 24 | std::uint32_t {data[1]} << 16
            | std::uint32_t {data[2]} << 8 | std::uint32_t {data[3]};
        // The count is the raw value placed in the era from 1990-01-01 on.
        FUZZ_CHECK(*seconds % TimeProtocol::SecondsPerEra == raw);
        FUZZ_CHECK(*seconds >= TimeProtocol::EraPivot);
        FUZZ_CHECK(*seconds < TimeProtocol::EraPivot + TimeProtocol::SecondsPerEra);
        FUZZ_CHECK(*time == TimeProtocol::systemTimeFromSeconds(*seconds));
        checkCalendarTime(*time, *seconds);
        FUZZ_CHECK(time->wYear >= 1990 && time->wYear <= 2126);
    }

    // The conversion on its own, over a wider range: the first five bytes as a count of seconds
    // (up to about the year 36,700, which still fits the record's year).
    if (size >= 5) {
        std::int64_t wide = 0;
        for (std::size_t i = 0; i < 5; ++i)
            wide = wide * 256 + data[i];
        checkCalendarTime(TimeProtocol::systemTimeFromSeconds(wide), wide);
    }
    return 0;
}
