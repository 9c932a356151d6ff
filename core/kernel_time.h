#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// What the kernel says about its own time keeping, read without changing anything (a read-only
// adjtimex on Linux). A time service (chrony, systemd-timesyncd, ntpd) that disciplines the clock
// marks it synchronised and keeps an estimate of its error.
struct KernelTimeStatus
{
    bool known = false; // false where the platform has no such reading
    bool synchronised = false;
    std::optional<std::int64_t> estimatedErrorUs; // the service's estimate, while synchronised
};

// The kernel's clock-state answer and its status, maximum-error and estimated-error fields (all
// as adjtimex gives them, errors in microseconds) read as above. A service that disciplines the
// clock keeps the maximum error small, while the kernel alone lets it grow to 16 s; chronyd, for
// one, leaves the unsynchronised flag set unless told to keep the hardware clock.
// The kernel's limit on its maximum error (NTP_PHASE_LIMIT): at it, nobody keeps the clock.
inline constexpr std::int64_t KernelMaxErrorLimitUs = 16'000'000;
[[nodiscard]] inline KernelTimeStatus kernelTimeStatusFrom(
    bool clockError, bool unsyncFlag, std::int64_t maxErrorUs, std::int64_t estErrorUs)
{
    KernelTimeStatus status;
    status.known = true;
    status.synchronised = (!clockError && !unsyncFlag) || maxErrorUs < KernelMaxErrorLimitUs;
    if (status.synchronised)
        status.estimatedErrorUs = estErrorUs;
    return status;
}

[[nodiscard]] KernelTimeStatus readKernelTimeStatus();

// The machine's own clocks, which every process of one boot shares, for records that outlive a run
// (the last query to a server, the clock's record): the clock that never jumps and stops while the
// machine sleeps, the one that never jumps and counts the sleep too, and a name for this boot, since
// both start again from zero at the next.
[[nodiscard]] std::int64_t machineMonotonicNs();
[[nodiscard]] std::int64_t machineBootTimeNs();
[[nodiscard]] QByteArray machineBootId();
