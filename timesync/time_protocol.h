#pragma once

#include "system_time.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

// The Time protocol (RFC 868) reply: four bytes, most significant first, counting seconds since
// 1900-01-01 00:00:00 UTC. Turns a reply into the UTC calendar time the PC clock is set to.
namespace TimeProtocol {

inline constexpr quint16 Port = 37;
inline constexpr int ReplyLength = 4;
// Seconds from 1900-01-01 to 1990-01-01. No server answers with an earlier time, so a smaller
// count has wrapped: it belongs to the era that starts at 2036-02-07 06:28:16 UTC.
inline constexpr std::int64_t EraPivot = 2'840'140'800;
inline constexpr std::int64_t SecondsPerEra = std::int64_t {1} << 32;

// Seconds since 1900-01-01 00:00:00 UTC for a reply of exactly four raw bytes, wrapped counts
// placed in the next era; nothing for any other length.
[[nodiscard]] std::optional<std::int64_t> secondsSince1900(const QByteArray &reply);

// A reply of all zero or all one bits: what a server sends when it has no time to give (an
// unset clock, a placeholder). Read as a count, either would name a day in 2036.
[[nodiscard]] bool isNoTime(const QByteArray &reply);

// UTC calendar time for a count of seconds since 1900 (Gregorian calendar, no leap seconds);
// day of week and milliseconds stay 0.
[[nodiscard]] SystemTime systemTimeFromSeconds(std::int64_t secondsSince1900);

// Both steps at once: the time to set the clock to, or nothing when the reply is not valid.
[[nodiscard]] std::optional<SystemTime> systemTimeFromReply(const QByteArray &reply);

} // namespace TimeProtocol
