/*
 * Turns an RFC 868 reply into a calendar time: four big-endian bytes become a count of seconds
 * since 1900, counts below the 1990 pivot move into the next 2^32-second era, and the count splits
 * into a day number and a second of the day. The day number is shifted to a March-based epoch and
 * converted to year, month and day. isNoTime separately flags the all-zero and all-one replies.
 */
#include "time_protocol.h"

namespace TimeProtocol {

namespace {

constexpr std::int64_t SecondsPerDay = 86'400;
// Days from 0000-03-01 (proleptic Gregorian) to 1900-01-01, so that day counts stay positive.
constexpr std::int64_t DaysFromMarch0To1900 = 693'901;

struct CivilDate
{
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Calendar date of a day counted from 0000-03-01 (H. Hinnant's civil_from_days, non-negative days).
CivilDate civilFromDays(std::int64_t days)
{
    // Each 400-year era has exactly 146,097 days, and years here start in March so the leap day
    // falls last.
    const std::int64_t era = days / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. Example: dayOfYear 306 gives (1532)/153 = 10, so month 1, day
    // 1, and the year is raised by one.
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

std::optional<std::int64_t> secondsSince1900(const QByteArray &reply)
{
    if (reply.size() != ReplyLength)
        return std::nullopt;
    std::int64_t value = 0;
    // Bytes go in most significant first; the unsigned cast makes 0xFF add 255, not -1.
    for (const char byte : reply)
        value = value * 256 + static_cast<unsigned char>(byte);
    // Example: a wrapped count of 1000 becomes 4,294,968,296, that is 1000 s after 2036-02-07
    // 06:28:16 UTC.
    if (value < EraPivot)
        value += SecondsPerEra;
    return value;
}

bool isNoTime(const QByteArray &reply)
{
    return reply.size() == ReplyLength
        && (reply == QByteArray(ReplyLength, '\0') || reply == QByteArray(ReplyLength, '\xFF'));
}

SystemTime systemTimeFromSeconds(std::int64_t secondsSince1900)
{
    // The count is never negative here, so / and % give the day and second of day: 86,399 is day 0
    // at 23:59:59.
    const std::int64_t days = secondsSince1900 / SecondsPerDay;
    const std::int64_t secondOfDay = secondsSince1900 % SecondsPerDay;
    const CivilDate date = civilFromDays(days + DaysFromMarch0To1900);
    SystemTime t;
    t.wYear = static_cast<std::uint16_t>(date.year);
    t.wMonth = static_cast<std::uint16_t>(date.month);
    t.wDay = static_cast<std::uint16_t>(date.day);
    t.wHour = static_cast<std::uint16_t>(secondOfDay / 3600);
    t.wMinute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
    t.wSecond = static_cast<std::uint16_t>(secondOfDay % 60);
    return t;
}

std::optional<SystemTime> systemTimeFromReply(const QByteArray &reply)
{
    const std::optional<std::int64_t> seconds = secondsSince1900(reply);
    if (!seconds)
        return std::nullopt;
    return systemTimeFromSeconds(*seconds);
}

} // namespace TimeProtocol
