#pragma once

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

[[nodiscard]] KernelTimeStatus readKernelTimeStatus();
