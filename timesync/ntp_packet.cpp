/*
 * Builds the 48-byte client request and checks a server's reply against the query it should
 * answer, turning the reply's timestamps and the client's two readings into an offset and a
 * round-trip delay. Times cross between nanoseconds since 1970 and 64-bit NTP timestamps both
 * ways: timestampFromUnixNs drops the era, and unixNsFromTimestamp restores it from a pivot near
 * the client's clock. checkReply runs its tests in a fixed order and returns either a Sample or a
 * Rejection whose kind tells whether the query was answered and whether to back off.
 */
#include "ntp_packet.h"

#include <QtEndian>

namespace NtpPacket {

namespace {

// The fraction counts 2^-32 s, so a fraction equal to this unit is a whole second.
constexpr std::uint64_t FractionUnit = std::uint64_t {1} << 32;

// Field offsets in the 48-byte header.
constexpr int StratumAt = 1;
constexpr int RootDelayAt = 4;
constexpr int RootDispersionAt = 8;
constexpr int ReferenceIdAt = 12;
constexpr int ReferenceTimeAt = 16;
constexpr int OriginAt = 24;
constexpr int ReceiveAt = 32;
constexpr int TransmitAt = 40;

constexpr int ClientMode = 3;
constexpr int ServerMode = 4;
constexpr int Version = 4;
constexpr int OldestVersion = 1;
constexpr int LeapUnsynchronised = 3;
constexpr int HighestStratum = 15;

// Division that rounds towards minus infinity, so times before an era's start land in the era before.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    // For example floorDiv(-7, 2): q is -3, the remainder -1 is nonzero and the signs differ, so
    // -4; floorDiv(7, 2) stays 3.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::uint64_t timestampAt(const QByteArray &bytes, int at)
{
    // Reads 8 bytes; checkReply has already required Length bytes, and the last timestamp at 40
    // ends at byte 48.
    return qFromBigEndian<quint64>(bytes.constData() + at);
}

// A 32-bit short-format time (16.16 seconds) in nanoseconds; root delay is signed on the wire.
std::int64_t shortTimeNs(const QByteArray &bytes, int at, bool isSigned)
{
    const quint32 raw = qFromBigEndian<quint32>(bytes.constData() + at);
    const std::int64_t units = isSigned ? std::int64_t(static_cast<qint32>(raw)) : std::int64_t(raw);
    // Units are 1/65536 s: raw 0x00008000 is 32768 units, 32768 * 10^9 / 65536 = 500,000,000 ns.
    // The product stays below 2^32 * 10^9, inside int64.
    return units * NsPerSecond / 65536;
}

QString secondsText(std::int64_t ns)
{
    return QString::number(double(ns) / double(NsPerSecond), 'f', 3) + QStringLiteral(" s");
}

// The four bytes of a reference id as text: its letters, without the padding.
QString referenceLetters(quint32 referenceId)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((referenceId >> shift) & 0xFF);
        // Printable ASCII is kept and NUL or space padding dropped; any other byte, including
        // those at 0x80 and above, which are negative here, shows as '?', so a code never puts
        // control bytes in the log.
        if (c >= 0x21 && c <= 0x7E)
            text += QLatin1Char(c);
        else if (c != '\0' && c != ' ')
            text += QLatin1Char('?');
    }
    return text;
}

Rejection kissOfDeath(quint32 code)
{
    const QString letters = referenceLetters(code);
    const QString lead = QStringLiteral("kiss-o'-death ") + letters;
    // Only RATE, DENY and RSTR get kinds of their own, the ones asksToBackOff answers true for;
    // any other code is KissOther.
    if (letters == QLatin1String("RATE"))
        return {Rejection::Kind::KissRate, lead + QStringLiteral(": the server asks for fewer queries")};
    if (letters == QLatin1String("DENY"))
        return {Rejection::Kind::KissDeny, lead + QStringLiteral(": the server refuses this client")};
    if (letters == QLatin1String("RSTR"))
        return {Rejection::Kind::KissRestricted, lead + QStringLiteral(": the server restricts this client")};
    return {Rejection::Kind::KissOther, lead + QStringLiteral(": the server sent no time")};
}

} // namespace

std::uint64_t timestampFromUnixNs(std::int64_t unixNs)
{
    // floorDiv keeps nanos within 0 to 999,999,999 for times before 1970: -1 ns gives seconds -1
    // and nanos 999,999,999.
    const std::int64_t seconds = floorDiv(unixNs, NsPerSecond);
    const auto nanos = static_cast<std::uint64_t>(unixNs - seconds * NsPerSecond);
    // Rounds nanos * 2^32 / 10^9 to the nearest unit, so 500,000,000 ns becomes 2^31; nanos << 32
    // stays below about 4.3 * 10^18 and fits.
    std::uint64_t fraction = ((nanos << 32) + NsPerSecond / 2) / NsPerSecond;
    auto wireSeconds = static_cast<std::uint64_t>(seconds + Seconds1900To1970);
    if (fraction == FractionUnit) { // rounded up to the next second
        fraction = 0;
        ++wireSeconds;
    }
    return (wireSeconds & 0xFFFF'FFFFu) << 32 | fraction;
}

std::int64_t unixNsFromTimestamp(std::uint64_t timestamp, std::int64_t pivotUnixNs)
{
    const auto wireSeconds = static_cast<std::int64_t>(timestamp >> 32);
    const std::uint64_t fraction = timestamp & 0xFFFF'FFFFu;
    const std::int64_t pivotSeconds = floorDiv(pivotUnixNs, NsPerSecond) + Seconds1900To1970;
    // Adding half an era before flooring rounds to the nearest era, so the result lies within
    // about 68 years of the pivot. With a pivot just past the 2036 wrap, pivotSeconds -
    // wireSeconds is about 2^32, plus 2^31 floors to era 1.
    const std::int64_t era = floorDiv(pivotSeconds - wireSeconds + SecondsPerEra / 2, SecondsPerEra);
    const std::int64_t seconds = era * SecondsPerEra + wireSeconds - Seconds1900To1970;
    // fraction * 10^9 is below 2^32 * 10^9, well inside uint64; adding half a unit rounds to the
    // nearest nanosecond, so 2^31 gives 500,000,000.
    const auto nanos = static_cast<std::int64_t>((fraction * NsPerSecond + FractionUnit / 2) >> 32);
    return seconds * NsPerSecond + nanos;
}

QByteArray request(std::uint64_t transmitTimestamp)
{
    QByteArray bytes(Length, '\0');
    // Byte 0 packs leap (bits 6-7, left 0), version (bits 3-5) and mode (bits 0-2): 4 << 3 | 3 is
    // 0x23.
    bytes[0] = static_cast<char>(Version << 3 | ClientMode);
    qToBigEndian<quint64>(transmitTimestamp, bytes.data() + TransmitAt);
    return bytes;
}

Reply checkReply(
    const QByteArray &bytes, std::uint64_t sentTransmitTimestamp, std::int64_t t1Ns, std::int64_t t4Ns)
{
    using Kind = Rejection::Kind;
    // Length comes first so that every later read at a fixed offset stays inside the buffer.
    if (bytes.size() < Length)
        return Rejection {Kind::TooShort,
            QStringLiteral("%1 bytes, where an NTP reply has at least %2").arg(bytes.size()).arg(Length)};
    const auto first = static_cast<unsigned char>(bytes[0]);
    const int mode = first & 0x07;
    if (mode != ServerMode)
        return Rejection {
            Kind::NotAServer, QStringLiteral("mode %1, where a server's reply has mode 4").arg(mode)};
    // Checked before anything the reply says about the server: a forged kiss-o'-death must not make
    // the client stop asking.
    if (timestampAt(bytes, OriginAt) != sentTransmitTimestamp)
        return Rejection {Kind::WrongOrigin,
            QStringLiteral("its origin time is not the time this query was sent (a stale or forged reply)")};
    const int version = (first >> 3) & 0x07;
    if (version < OldestVersion || version > Version)
        return Rejection {
            Kind::BadVersion, QStringLiteral("version %1, where NTP has versions 1 to 4").arg(version)};
    const int stratum = static_cast<unsigned char>(bytes[StratumAt]);
    const quint32 referenceId = qFromBigEndian<quint32>(bytes.constData() + ReferenceIdAt);
    // Stratum 0 is a kiss-o'-death, whose code is carried in the reference id.
    if (stratum == 0)
        return kissOfDeath(referenceId);
    if (stratum > HighestStratum)
        return Rejection {
            Kind::BadStratum, QStringLiteral("stratum %1: the server is not synchronised").arg(stratum)};
    // first is unsigned, so the shift leaves just the two leap bits, 0 to 3.
    if (first >> 6 == LeapUnsynchronised)
        return Rejection {
            Kind::Unsynchronised, QStringLiteral("leap indicator 3: the server's clock is not synchronised")};
    const std::uint64_t received = timestampAt(bytes, ReceiveAt);
    const std::uint64_t transmitted = timestampAt(bytes, TransmitAt);
    if (transmitted == 0)
        return Rejection {Kind::MissingTimestamp, QStringLiteral("the server's transmit time is zero")};
    if (received == 0)
        return Rejection {Kind::MissingTimestamp, QStringLiteral("the server's receive time is zero")};

    const std::uint64_t reference = timestampAt(bytes, ReferenceTimeAt);
    if (reference == 0)
        return Rejection {Kind::BadReferenceTime,
            QStringLiteral("the server's reference time is zero: it has never been synchronised")};

    const std::int64_t pivot = std::max(t1Ns, EarliestPivotUnixNs);
    const std::int64_t t2Ns = unixNsFromTimestamp(received, pivot);
    const std::int64_t t3Ns = unixNsFromTimestamp(transmitted, pivot);
    if (unixNsFromTimestamp(reference, pivot) > t3Ns)
        return Rejection {Kind::BadReferenceTime,
            QStringLiteral("the server's reference time is later than its transmit time")};
    const std::int64_t rootDelayNs = shortTimeNs(bytes, RootDelayAt, true);
    const std::int64_t rootDispersionNs = shortTimeNs(bytes, RootDispersionAt, false);
    // Root delay counts by its magnitude: a root delay of 0.2 s and a dispersion of 0.05 s give
    // 0.15 s, well within 1.5 s.
    const std::int64_t rootDistanceNs = (rootDelayNs < 0 ? -rootDelayNs : rootDelayNs) / 2 + rootDispersionNs;
    if (rootDistanceNs > MaxRootDistanceNs)
        return Rejection {Kind::TooFarFromItsSource,
            QStringLiteral("root distance %1, over the %2 a server may be from its reference clock")
                .arg(secondsText(rootDistanceNs), secondsText(MaxRootDistanceNs))};
    if (t3Ns < t2Ns)
        return Rejection {Kind::SentBeforeReceived,
            QStringLiteral("the server's transmit time is earlier than its receive time")};
    // Example in ms: t1 = 100, t2 = 160, t3 = 161, t4 = 121 give delay 21 - 1 = 20, and there =
    // 60, back = 40 give offset 50.
    const std::int64_t delayNs = (t4Ns - t1Ns) - (t3Ns - t2Ns);
    if (delayNs < 0)
        return Rejection {
            Kind::NegativeDelay, QStringLiteral("the server held the query longer than the round trip took")};
    // Halved separately, so that the sum of two spans of decades cannot overflow; the halves' odd
    // nanoseconds are added back.
    const std::int64_t there = t2Ns - t1Ns;
    const std::int64_t back = t3Ns - t4Ns;
    // With there = 3 and back = 5: 1 + 2 + (1 + 1) / 2 = 4, the exact (3 + 5) / 2.
    const std::int64_t offsetNs = there / 2 + back / 2 + (there % 2 + back % 2) / 2;
    return Sample {offsetNs, delayNs, stratum, referenceId, rootDelayNs, rootDispersionNs, first >> 6, t4Ns};
}

QString sourceName(int stratum, quint32 referenceId)
{
    // Other strata yield an empty name, and the client then leaves the source out of its reply
    // line.
    return stratum == 1 ? referenceLetters(referenceId) : QString();
}

QString referenceIdText(int stratum, quint32 referenceId)
{
    if (stratum == 1)
        return referenceLetters(referenceId);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(referenceId >> 24)
        .arg((referenceId >> 16) & 0xFF)
        .arg((referenceId >> 8) & 0xFF)
        .arg(referenceId & 0xFF);
}

} // namespace NtpPacket
