#include "kernel_time.h"

#include <QFile>

#include <sys/timex.h>
#include <time.h>

KernelTimeStatus readKernelTimeStatus()
{
    // modes 0 asks and changes nothing, so any user may call it.
    timex tx {};
    tx.modes = 0;
    const int state = ntp_adjtime(&tx);
    if (state == -1)
        return {};
    return kernelTimeStatusFrom(state == TIME_ERROR, (tx.status & STA_UNSYNC) != 0, tx.maxerror, tx.esterror);
}

namespace {

std::int64_t readClock(clockid_t id)
{
    timespec ts {};
    clock_gettime(id, &ts);
    return std::int64_t {ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

std::int64_t machineMonotonicNs()
{
    return readClock(CLOCK_MONOTONIC);
}

std::int64_t machineBootTimeNs()
{
    return readClock(CLOCK_BOOTTIME);
}

QByteArray machineBootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }();
    return id;
}
