#pragma once

#include "clock_verdict.h"
#include "ntp_packet.h"

#include <QString>

#include <optional>

class QTextStream;

// "How far off is this clock right now?", answered without setting it: the NTP exchange with all
// the sync's checks, the system's own view of its time keeping, and a verdict against a tolerance.
// For `sparvane --check-clock`, which runs with Qt Core alone, from a shell or a cron job.
namespace ClockCheck {

struct Request
{
    QString server;
    quint16 port = NtpPacket::Port;
    int samples = 4;
    double toleranceMs = 100;
    bool json = false;
};

// What the system says of its own time keeping: the kernel (a read-only adjtimex) and, where there
// is a system bus, systemd-timedated's NTP and NTPSynchronized. Each part may be unknown.
struct SystemView
{
    std::optional<bool> kernelSynchronised;
    std::optional<double> kernelEstimatedErrorMs;
    std::optional<bool> networkTimeOn; // timedated's NTP
    std::optional<bool> networkTimeSynchronised; // timedated's NTPSynchronized

    // True when either says a time service keeps the clock; nothing when neither knows.
    [[nodiscard]] std::optional<bool> synchronised() const;
};

// Reads the system's view; the bus is given at most timeoutMs, on a thread of its own.
[[nodiscard]] SystemView readSystemView(int timeoutMs = 2000);

// The printed answer for a measurement.
[[nodiscard]] QString text(
    const Request &request, const NtpPacket::Sample &best, int samples, const SystemView &system);
// `address` is the one the server was asked at, null in the JSON when not known.
[[nodiscard]] QString json(const Request &request, const NtpPacket::Sample &best, int samples,
    const SystemView &system, const QString &address = QString());
// The verdict counts the measurement's own error bound: within only when the offset and the bound
// together are, outside only when the offset less the bound is not.
[[nodiscard]] ClockVerdict verdict(const Request &request, const NtpPacket::Sample &best);
// The server as the answers name it: its name or address, and its port.
[[nodiscard]] QString serverText(const Request &request);
// With --json, the answer when no usable reply came: one object with the reason in "error".
[[nodiscard]] QString jsonError(const Request &request, const QString &reason);

// Runs the check in the running QCoreApplication and prints the answer; the exit status: 0 within
// the tolerance, 1 outside it, 4 undetermined, 3 with no usable reply (the exchange's log then goes
// to `errors`).
int run(const Request &request, QTextStream &out, QTextStream &errors);

} // namespace ClockCheck
