#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>

// The NTP packet as a simple client (SNTP, RFC 4330) sees it: a 48-byte request in client mode, and
// the server's reply checked and turned into the clock's offset and the round-trip delay. Times are
// nanoseconds since 1970-01-01 00:00:00 UTC on the wire's side of the conversion, 64-bit NTP
// timestamps (seconds since 1900 in the high 32 bits, a binary fraction in the low 32) on the other.
namespace NtpPacket {

inline constexpr quint16 Port = 123;
// A reply may carry extension fields or a key after these 48 bytes; a request carries none.
inline constexpr int Length = 48;
inline constexpr std::int64_t NsPerSecond = 1'000'000'000;
// Seconds from 1900-01-01 (where NTP counts from) to 1970-01-01 (where the system clock counts from).
inline constexpr std::int64_t Seconds1900To1970 = 2'208'988'800;
inline constexpr std::int64_t SecondsPerEra = std::int64_t {1} << 32;
// No clock reads a time before this program existed (2024-01-01) unless it is wrong, like a PC clock
// reset to 1970 by a flat battery: replies are placed in the era nearest the client's clock, but never
// nearer than this, so era 1 (from 2036-02-07) is read right until 2092 whatever the clock says.
inline constexpr std::int64_t EarliestPivotUnixNs = 1'704'067'200 * NsPerSecond;
// RFC 5905's MAXDIST: a server whose root delay / 2 + root dispersion exceeds 1.5 s cannot vouch for
// its time to better than that, which is no use to a client that wants milliseconds.
inline constexpr std::int64_t MaxRootDistanceNs = 1'500'000'000;

// The NTP timestamp of a time; the era is dropped, as the wire drops it.
[[nodiscard]] std::uint64_t timestampFromUnixNs(std::int64_t unixNs);
// The time of an NTP timestamp, in the era (136-year span) that puts it nearest the pivot.
[[nodiscard]] std::int64_t unixNsFromTimestamp(std::uint64_t timestamp, std::int64_t pivotUnixNs);

// A client-mode (3), version 4 request whose transmit timestamp is the given one; the server
// echoes it as the reply's origin timestamp.
[[nodiscard]] QByteArray request(std::uint64_t transmitTimestamp);

// What one valid reply measured.
struct Sample
{
    std::int64_t offsetNs = 0; // add to the client's clock to get the server's time
    std::int64_t delayNs = 0; // round trip, less the time the server held the request
    int stratum = 0;
    quint32 referenceId = 0;
    std::int64_t rootDelayNs = 0; // the server's round trip to its reference clock; may be negative
    std::int64_t rootDispersionNs = 0; // the server's own estimate of its error against that clock
    int leap = 0; // the leap indicator: 1 or 2 announce a leap second at the end of the day, 0 none
    std::int64_t arrivalNs = 0; // the client's clock when the reply came (t4)

    // How far the offset may be from the truth: half the round trip (the reply may have taken any
    // part of it) plus the server's distance from its reference clock.
    [[nodiscard]] std::int64_t errorBoundNs() const
    {
        return delayNs / 2 + (rootDelayNs < 0 ? -rootDelayNs : rootDelayNs) / 2 + rootDispersionNs;
    }
};

// Why a reply was refused.
struct Rejection
{
    enum class Kind {
        TooShort,
        NotAServer, // mode other than 4
        WrongOrigin, // not the answer to the query waiting: stale or forged
        KissRate, // kiss-o'-death RATE: query less often
        KissDeny, // kiss-o'-death DENY: the server refuses this client
        KissRestricted, // kiss-o'-death RSTR: access restricted
        KissOther, // stratum 0 with any other code
        BadStratum, // 16 (unsynchronised) or beyond
        Unsynchronised, // leap indicator 3
        MissingTimestamp, // a zero receive or transmit timestamp
        NegativeDelay, // the server held the request longer than the round trip took
        BadVersion, // a version other than 1 to 4
        TooFarFromItsSource, // root distance over MaxRootDistanceNs
        BadReferenceTime, // zero, or later than the transmit time
        SentBeforeReceived, // transmit time earlier than receive time
    };

    Kind kind = Kind::TooShort;
    QString reason; // for the operator: what is wrong with the reply

    // A kiss-o'-death that tells the client to stop asking this server for now.
    [[nodiscard]] bool asksToBackOff() const
    {
        return kind == Kind::KissRate || kind == Kind::KissDeny || kind == Kind::KissRestricted;
    }
    // The code of a kiss that asks to back off (RATE, DENY, RSTR); empty for any other rejection.
    [[nodiscard]] QString backOffCode() const
    {
        switch (kind) {
        case Kind::KissRate:
            return QStringLiteral("RATE");
        case Kind::KissDeny:
            return QStringLiteral("DENY");
        case Kind::KissRestricted:
            return QStringLiteral("RSTR");
        default:
            return {};
        }
    }
    // The server answered this very query, so no better answer to it will come.
    [[nodiscard]] bool answersTheQuery() const
    {
        return kind != Kind::TooShort && kind != Kind::NotAServer && kind != Kind::WrongOrigin;
    }
};

using Reply = std::variant<Sample, Rejection>;

// Checks a reply against the query it should answer: sentTransmitTimestamp as it went out in the
// request, t1Ns the client's clock when the request left, t4Ns when the reply came. Offset
// ((t2 - t1) + (t3 - t4)) / 2 and delay (t4 - t1) - (t3 - t2), in whole nanoseconds.
[[nodiscard]] Reply checkReply(
    const QByteArray &bytes, std::uint64_t sentTransmitTimestamp, std::int64_t t1Ns, std::int64_t t4Ns);

// The source a stratum-1 server names in its reference id ("GPS", "NIST", "PPS"); empty for other
// strata, whose reference id only identifies their upstream server.
[[nodiscard]] QString sourceName(int stratum, quint32 referenceId);
// The reference id as ntpq shows it: a stratum-1 server's source by its letters, any other server's
// upstream as a dotted IPv4 address (for an IPv6 upstream, the first four bytes of its address's hash).
[[nodiscard]] QString referenceIdText(int stratum, quint32 referenceId);

} // namespace NtpPacket
