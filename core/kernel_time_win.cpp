#include "kernel_time.h"

#include <windows.h>

#include <chrono>

// Windows keeps no such figure that a program may read; the status is unknown.
KernelTimeStatus readKernelTimeStatus()
{
    return {};
}

std::int64_t machineMonotonicNs()
{
    // Counts while awake only, as CLOCK_MONOTONIC does.
    ULONGLONG unbiased = 0;
    QueryUnbiasedInterruptTime(&unbiased);
    return std::int64_t(unbiased) * 100;
}

std::int64_t machineBootTimeNs()
{
    return std::int64_t(GetTickCount64()) * 1'000'000;
}

QByteArray machineBootId()
{
    // The boot's moment to the minute names it: a later boot starts at another.
    static const QByteArray id = [] {
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::minutes>(
            std::chrono::system_clock::now().time_since_epoch()
            - std::chrono::milliseconds(GetTickCount64()));
        return QByteArray::number(qint64(sinceEpoch.count()));
    }();
    return id;
}
