/*
 * Checks this machine's clock once against an NTP server and reports the result. run() drives an
 * NtpClient through a local event loop. When the client measures, run() reads the system's own
 * view of its synchronisation, prints a text or JSON report and takes the exit status from the
 * verdict. When the client fails, it prints the collected log and a reason. text() and json()
 * share verdict() and SystemView::synchronised(), so both forms agree, and msText() formats every
 * millisecond figure.
 */
#include "clock_check.h"

#include "command_line.h"
#include "kernel_time.h"
#include "ntp_client.h"
#include "server_address.h"
#include "sync_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace ClockCheck {

namespace {

// Nanoseconds to milliseconds as a double: 1'500'000 ns gives 1.5.
double ms(std::int64_t ns)
{
    return double(ns) / 1e6;
}

// A zero, as printed, has no sign: it is neither ahead nor behind.
QString msText(double value, bool withSign)
{
    // The magnitude is rounded to one decimal first, so -0.04 prints as "0.0" with no sign; -12.34
    // gives "-12.3", and 12.34 with withSign gives "+12.3".
    const QString number = QString::number(std::fabs(value), 'f', 1);
    if (number == QLatin1String("0.0"))
        return number;
    if (value < 0)
        return QLatin1Char('-') + number;
    return (withSign ? QStringLiteral("+") : QString()) + number;
}

// Undetermined leaves the switch and shares the final return, which also covers any value outside
// the three names.
QString verdictName(ClockVerdict verdict)
{
    switch (verdict) {
    case ClockVerdict::Within:
        return QStringLiteral("within");
    case ClockVerdict::Outside:
        return QStringLiteral("outside");
    case ClockVerdict::Undetermined:
        break;
    }
    return QStringLiteral("undetermined");
}

QString yesNo(bool value, const char *yes, const char *no)
{
    return QLatin1String(value ? yes : no);
}

#ifndef _WIN32
// A field stays empty when the system bus is unreachable or that property could not be read.
struct BusView
{
    std::optional<bool> ntp;
    std::optional<bool> synchronised;
};

// Blocking reads, which is why they run on a thread of their own.
BusView readTimedated()
{
    BusView view;
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return view;
    // Each read is a blocking Properties.Get on timedate1 with a 1500 ms limit; any reply that is
    // not a normal reply gives an empty value.
    const auto property = [&bus](const char *name) -> std::optional<bool> {
        const QString service = QStringLiteral("org.freedesktop.timedate1");
        QDBusMessage get
            = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/timedate1"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << service << QLatin1String(name);
        const QDBusMessage reply = bus.call(get, QDBus::Block, 1500);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        // The property arrives wrapped in a D-Bus variant, which is unwrapped to a bool.
        return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    };
    view.ntp = property("NTP");
    // The two reads run one after the other, so this can block for up to about three seconds.
    view.synchronised = property("NTPSynchronized");
    return view;
}
#endif

} // namespace

// Either source saying "synchronised" is enough. The answer is unknown only when both sources are
// unknown. Kernel false with timedated unknown therefore gives false.
std::optional<bool> SystemView::synchronised() const
{
    if (kernelSynchronised.value_or(false) || networkTimeSynchronised.value_or(false))
        return true;
    if (!kernelSynchronised && !networkTimeSynchronised)
        return std::nullopt;
    return false;
}

SystemView readSystemView(int timeoutMs)
{
    SystemView view;
    const KernelTimeStatus kernel = readKernelTimeStatus();
    if (kernel.known) {
        view.kernelSynchronised = kernel.synchronised;
        if (kernel.estimatedErrorUs)
            view.kernelEstimatedErrorMs = double(*kernel.estimatedErrorUs) / 1000.0;
    }
#ifndef _WIN32
    // A bus that never answers costs the time-out, not the answer: the thread is left behind.
    auto done = std::make_shared<std::promise<BusView>>();
    std::future<BusView> answer = done->get_future();
    // The shared_ptr keeps the promise alive for the detached thread, which may still set its
    // value after this function has returned on a time-out.
    std::thread([done] { done->set_value(readTimedated()); }).detach();
    // On a time-out, the network-time fields stay empty, and the report says that
    // systemd-timedated did not answer.
    if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready) {
        const BusView bus = answer.get();
        view.networkTimeOn = bus.ntp;
        view.networkTimeSynchronised = bus.synchronised;
    }
#else
    // There is no D-Bus read on Windows, so the time-out has nothing to limit.
    Q_UNUSED(timeoutMs)
#endif
    return view;
}

QString serverText(const Request &request)
{
    return serverAddressText(request.server, request.port);
}

ClockVerdict verdict(const Request &request, const NtpPacket::Sample &best)
{
    return clockVerdict(ms(best.offsetNs), ms(best.errorBoundNs()), request.toleranceMs);
}

QString text(const Request &request, const NtpPacket::Sample &best, int samples, const SystemView &system)
{
    const double offset = ms(best.offsetNs);
    const QString offsetText = msText(offset, true);
    // A negative offset is reported as this clock being ahead. An offset that prints as zero gets
    // no direction at all.
    const QString direction = offsetText == QLatin1String("0.0") ? QString()
        : offset < 0                                             ? QStringLiteral(" (this clock is ahead)")
                                                                 : QStringLiteral(" (this clock is behind)");
    QStringList lines;
    // The first arg() fills %1 to %4, and the chained calls fill the stratum, the sample count and
    // the plural "s"; one sample gives "1 sample".
    lines << QStringLiteral("%1: offset %2 ms%3, delay %4 ms, stratum %5, %6 sample%7")
                 .arg(serverText(request), offsetText, direction, msText(ms(best.delayNs), false))
                 .arg(best.stratum)
                 .arg(samples)
                 .arg(samples == 1 ? QString() : QStringLiteral("s"));

    QStringList parts;
    if (system.kernelSynchronised) {
        QString kernel = QStringLiteral("the kernel says the clock is ")
            + yesNo(*system.kernelSynchronised, "synchronised by a time service", "not synchronised");
        if (system.kernelEstimatedErrorMs)
            kernel += QStringLiteral(" (estimated error %1 ms)")
                          .arg(msText(*system.kernelEstimatedErrorMs, false));
        parts << kernel;
    } else {
        parts << QStringLiteral("the kernel's view is unknown");
    }
    if (system.networkTimeOn)
        parts << QStringLiteral("systemd-timedated has network time %1%2")
                     .arg(yesNo(*system.networkTimeOn, "on", "off"),
                         system.networkTimeSynchronised
                             ? yesNo(*system.networkTimeSynchronised, ", synchronised", ", not synchronised")
                             : QString());
    else
        parts << QStringLiteral("systemd-timedated did not answer");
    const std::optional<bool> keeps = system.synchronised();
    // The lead sentence follows synchronised(), and the parts after the colon give each source's
    // own answer.
    const QString lead = !keeps ? QStringLiteral("Whether the system keeps its own time is unknown")
        : *keeps                ? QStringLiteral("The system keeps its own time")
                                : QStringLiteral("The system does not keep its own time");
    lines << lead + QStringLiteral(": ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');

    // The 'g' format with six significant digits prints 50 as "50" rather than with trailing
    // zeros.
    const QString tolerance = QString::number(request.toleranceMs, 'g', 6);
    const QString bound = msText(ms(best.errorBoundNs()), false);
    switch (verdict(request, best)) {
    case ClockVerdict::Within:
        lines << QStringLiteral("Within the tolerance of %1 ms.").arg(tolerance);
        break;
    case ClockVerdict::Outside:
        lines << QStringLiteral("Outside the tolerance of %1 ms.").arg(tolerance);
        break;
    case ClockVerdict::Undetermined:
        // Only this verdict shows the error bound, because it is the reason no verdict could be
        // reached.
        lines << QStringLiteral("Undetermined against the tolerance of %1 ms: the measurement is good only "
                                "to %2 ms (half the round trip and the server's distance from its source).")
                     .arg(tolerance, bound);
        break;
    }
    // Every line ends with a newline, the last one included.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString json(const Request &request, const NtpPacket::Sample &best, int samples, const SystemView &system,
    const QString &address)
{
    // Rounds to three decimals, which is whole microseconds; 1.23456 becomes 1.235.
    const auto rounded = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    QJsonObject object;
    object.insert(QStringLiteral("server"), serverText(request));
    object.insert(
        QStringLiteral("address"), address.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(address));
    object.insert(QStringLiteral("measured_at"),
        QDateTime::fromMSecsSinceEpoch(best.arrivalNs / 1'000'000, Qt::UTC).toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("offset_ms"), rounded(ms(best.offsetNs)));
    object.insert(QStringLiteral("delay_ms"), rounded(ms(best.delayNs)));
    object.insert(QStringLiteral("root_delay_ms"), rounded(ms(best.rootDelayNs)));
    object.insert(QStringLiteral("root_dispersion_ms"), rounded(ms(best.rootDispersionNs)));
    object.insert(QStringLiteral("stratum"), best.stratum);
    object.insert(QStringLiteral("leap"), best.leap);
    object.insert(QStringLiteral("reference_id"), NtpPacket::referenceIdText(best.stratum, best.referenceId));
    object.insert(QStringLiteral("samples"), samples);
    object.insert(QStringLiteral("tolerance_ms"), request.toleranceMs);
    object.insert(QStringLiteral("error_bound_ms"), rounded(ms(best.errorBoundNs())));
    const ClockVerdict found = verdict(request, best);
    object.insert(QStringLiteral("verdict"), verdictName(found));
    object.insert(QStringLiteral("within_tolerance"), found == ClockVerdict::Within);
    const std::optional<bool> keeps = system.synchronised();
    object.insert(
        QStringLiteral("system_synchronized"), keeps ? QJsonValue(*keeps) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("system_estimated_error_ms"),
        system.kernelEstimatedErrorMs ? QJsonValue(rounded(*system.kernelEstimatedErrorMs))
                                      : QJsonValue(QJsonValue::Null));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

// The failure report carries only the server, the tolerance and the reason, because no measurement
// exists.
QString jsonError(const Request &request, const QString &reason)
{
    QJsonObject object;
    object.insert(QStringLiteral("server"), serverText(request));
    object.insert(QStringLiteral("tolerance_ms"), request.toleranceMs);
    object.insert(QStringLiteral("error"), reason);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

int run(const Request &request, QTextStream &out, QTextStream &errors)
{
    NtpClient client;
    client.setServerPort(request.port);
    client.setSampleCount(request.samples);
    QStringList log;
    // Every log line is kept, so that a failure can quote a reason and print the whole exchange.
    QObject::connect(&client, &NtpClient::lineLogged, &client, [&log](const QString &line) { log << line; });
    // The status stays NoReplyStatus unless measured fires.
    int status = NoReplyStatus;
    QObject::connect(&client, &NtpClient::measured, &client, [&](const NtpPacket::Sample &best, int samples) {
        // The system view is read inside the slot, so the report waits up to the view's own
        // time-out.
        const SystemView system = readSystemView();
        out << (request.json ? json(request, best, samples, system, client.address().toString())
                             : text(request, best, samples, system));
        const ClockVerdict found = verdict(request, best);
        status = found == ClockVerdict::Within ? 0
            : found == ClockVerdict::Outside   ? CheckFailedStatus
                                               : UndeterminedStatus;
        // The event loop always exits with 0; the real result travels in status.
        QCoreApplication::exit(0);
    });
    QObject::connect(&client, &NtpClient::failed, &client, [&] {
        // The reason is the exchange's last word before its closing line.
        QString reason = QStringLiteral("no usable reply from %1").arg(serverText(request));
        // Starting at size() - 2 skips the closing line. Walking back, the socket-closed,
        // "opening" and "target:" lines are passed over, and the first other line becomes the
        // reason. With fewer than two lines, the reason stays plain.
        for (qsizetype i = log.size() - 2; i >= 0; --i) {
            const QString line = log.at(i).trimmed();
            if (line != syncLog::SocketsClosed.trimmed() && !line.startsWith(QLatin1String("opening"))
                && !line.startsWith(QLatin1String("target:"))) {
                reason += QStringLiteral(": ") + line;
                break;
            }
        }
        // The full log and the summary go to errors in both modes; JSON mode adds the error object
        // on out.
        errors << log.join(QLatin1Char('\n')) << '\n'
               << QStringLiteral("sparvane: no usable reply from %1\n").arg(serverText(request));
        if (request.json)
            out << jsonError(request, reason);
        QCoreApplication::exit(0);
    });
    // check() only starts the exchange; measured or failed arrive during exec() below, and each of
    // them ends the event loop.
    client.check(request.server);
    QCoreApplication::exec();
    out.flush();
    errors.flush();
    return status;
}

} // namespace ClockCheck
