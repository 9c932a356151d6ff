#include "fuzz_check.h"
#include "ntp_packet.h"

#include <QByteArray>

#include <cstring>

// Any bytes as an NTP reply, with the client's send and receive times taken from the input's first
// 16 bytes: a sample comes only from a reply that passes every check, its delay is not negative and
// its offset is the one the four timestamps give; a refused reply is refused for the first check it
// fails. The timestamp conversion picks the era nearest the pivot and goes back and forth.

namespace {

using NtpPacket::Rejection;

constexpr std::int64_t NsPerSecond = NtpPacket::NsPerSecond;
// Client clocks from 1970 to 2150, replies within a day: every time stays within what a signed
// 64-bit count of nanoseconds holds (up to 2262), as a real clock's does.
constexpr std::int64_t LatestClientNs = 5'680'281'600 * NsPerSecond;
constexpr std::int64_t LongestWaitNs = 86'400 * NsPerSecond;

std::int64_t readInt(const std::uint8_t *data)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | data[i];
    return static_cast<std::int64_t>(value & 0x7FFF'FFFF'FFFF'FFFFu);
}

std::uint64_t timestampAt(const QByteArray &bytes, int at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The first check a reply fails, in the order the checks run; nothing when it passes them all.
std::optional<Rejection::Kind> firstFailure(
    const QByteArray &bytes, std::uint64_t sent, std::int64_t t1, std::int64_t t4)
{
    using Kind = Rejection::Kind;
    if (bytes.size() < NtpPacket::Length)
        return Kind::TooShort;
    const auto first = static_cast<unsigned char>(bytes[0]);
    if ((first & 7) != 4)
        return Kind::NotAServer;
    if (timestampAt(bytes, 24) != sent)
        return Kind::WrongOrigin;
    const int version = (first >> 3) & 7;
    if (version < 1 || version > 4)
        return Kind::BadVersion;
    const auto stratum = static_cast<unsigned char>(bytes[1]);
    if (stratum == 0) {
        const QByteArray code = bytes.mid(12, 4);
        return code == "RATE" ? Kind::KissRate
            : code == "DENY"  ? Kind::KissDeny
            : code == "RSTR"  ? Kind::KissRestricted
                              : Kind::KissOther;
    }
    if (stratum > 15)
        return Kind::BadStratum;
    if (first >> 6 == 3)
        return Kind::Unsynchronised;
    if (timestampAt(bytes, 40) == 0 || timestampAt(bytes, 32) == 0)
        return Kind::MissingTimestamp;
    if (timestampAt(bytes, 16) == 0)
        return Kind::BadReferenceTime;
    const std::int64_t pivot = std::max(t1, NtpPacket::EarliestPivotUnixNs);
    const std::int64_t t2 = NtpPacket::unixNsFromTimestamp(timestampAt(bytes, 32), pivot);
    const std::int64_t t3 = NtpPacket::unixNsFromTimestamp(timestampAt(bytes, 40), pivot);
    if (NtpPacket::unixNsFromTimestamp(timestampAt(bytes, 16), pivot) > t3)
        return Kind::BadReferenceTime;
    // Root delay (signed) and dispersion, 16.16 seconds each, in 65536ths of a second.
    const auto shortAt = [&bytes](int at) { return std::uint32_t(timestampAt(bytes, at) >> 32); };
    const std::int64_t delayUnits = static_cast<std::int32_t>(shortAt(4));
    const std::int64_t distanceNs = (delayUnits < 0 ? -delayUnits : delayUnits) * NsPerSecond / 65536 / 2
        + std::int64_t(shortAt(8)) * NsPerSecond / 65536;
    if (distanceNs > NtpPacket::MaxRootDistanceNs)
        return Kind::TooFarFromItsSource;
    if (t3 < t2)
        return Kind::SentBeforeReceived;
    if ((t4 - t1) - (t3 - t2) < 0)
        return Kind::NegativeDelay;
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 16)
        return 0;
    const std::int64_t t1 = readInt(data) % LatestClientNs;
    const std::int64_t t4 = t1 + readInt(data + 8) % LongestWaitNs;
    const QByteArray reply(reinterpret_cast<const char *>(data + 16), static_cast<qsizetype>(size - 16));
    // The origin the reply should carry: the one it carries half the time, so that the checks
    // behind the origin check are reached.
    const std::uint64_t sent
        = (data[15] & 1) && reply.size() >= 32 ? timestampAt(reply, 24) : NtpPacket::timestampFromUnixNs(t1);

    const NtpPacket::Reply checked = NtpPacket::checkReply(reply, sent, t1, t4);
    const std::optional<Rejection::Kind> failure = firstFailure(reply, sent, t1, t4);
    if (const auto *rejection = std::get_if<Rejection>(&checked)) {
        FUZZ_CHECK(failure && *failure == rejection->kind);
        FUZZ_CHECK(!rejection->reason.isEmpty());
    } else {
        FUZZ_CHECK(!failure);
        const auto &sample = std::get<NtpPacket::Sample>(checked);
        const std::int64_t pivot = std::max(t1, NtpPacket::EarliestPivotUnixNs);
        const std::int64_t t2 = NtpPacket::unixNsFromTimestamp(timestampAt(reply, 32), pivot);
        const std::int64_t t3 = NtpPacket::unixNsFromTimestamp(timestampAt(reply, 40), pivot);
        FUZZ_CHECK(sample.delayNs == (t4 - t1) - (t3 - t2) && sample.delayNs >= 0);
        // The offset to the nanosecond, however it is halved.
        const long double offset = ((long double)(t2 - t1) + (long double)(t3 - t4)) / 2;
        FUZZ_CHECK(std::abs((long double)sample.offsetNs - offset) <= 0.5L);
        FUZZ_CHECK(sample.stratum >= 1 && sample.stratum <= 15);
    }

    // Any timestamp read near any pivot lies within half an era of it.
    if (reply.size() >= 8) {
        const std::uint64_t timestamp = timestampAt(reply, 0);
        const std::int64_t pivot = std::max(t1, NtpPacket::EarliestPivotUnixNs);
        const std::int64_t ns = NtpPacket::unixNsFromTimestamp(timestamp, pivot);
        const std::int64_t halfEraNs = NtpPacket::SecondsPerEra / 2 * NsPerSecond;
        FUZZ_CHECK(ns - pivot <= halfEraNs + NsPerSecond && pivot - ns <= halfEraNs + NsPerSecond);
        // Nanoseconds are coarser than the wire's fraction (2^-32 s): back within 3 of its units.
        const std::uint64_t back = NtpPacket::timestampFromUnixNs(ns);
        FUZZ_CHECK(back - timestamp + 3 <= 6);
        // Read back the same, unless rounding carried it over the half-era edge into the next era.
        if (ns - pivot < halfEraNs - NsPerSecond && pivot - ns < halfEraNs - NsPerSecond)
            FUZZ_CHECK(NtpPacket::unixNsFromTimestamp(back, pivot) == ns);
    }
    return 0;
}
