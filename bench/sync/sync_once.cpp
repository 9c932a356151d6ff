// One clock synchronisation with a clock setter that only records, for running under libfaketime:
// the test and the accuracy benchmark start it with a clock that is off by a known amount and read
// what it would have set.
//   sync_once ntp <server> <port> [samples] [interval ms]   prints "STEPPED <offset ns>"
//   sync_once rfc868 <server> <port>                        prints "SET <Unix seconds.ms> AT <clock ns>"
// With --busy first, the UI thread is kept busy 8 ms of every 10 ms throughout, as a heavy window would.
// Log lines go to standard error. Exits 0 when the clock would have been set, 1 otherwise.
#include "ntp_client.h"
#include "recording_host_services.h"
#include "server_etiquette.h"
#include "sync_log.h"
#include "time_sync_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// The time limit for either exchange, its queries included.
constexpr int GiveUpMs = 60'000;

std::int64_t clockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Log lines to standard error; the event loop ends with the exchange's last line.
template <typename Client> void follow(Client &client, QCoreApplication &app)
{
    QObject::connect(&client, &Client::lineLogged, &app, [&app](const QString &line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
        if (!line.startsWith(QLatin1Char(' ')) && line != QLatin1String("opening connection")
            && !line.startsWith(QLatin1String("target: ")))
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTimer busy;
    busy.setTimerType(Qt::PreciseTimer);
    if (args.size() > 1 && args[1] == QLatin1String("--busy")) {
        args.removeAt(1);
        QObject::connect(&busy, &QTimer::timeout, &app, [] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(8);
            while (std::chrono::steady_clock::now() < until) { }
        });
        busy.start(10);
    }
    if (args.size() < 4 || (args[1] != QLatin1String("ntp") && args[1] != QLatin1String("rfc868"))) {
        std::fprintf(
            stderr, "usage: sync_once [--busy] ntp|rfc868 <server> <port> [samples] [interval ms]\n");
        return 2;
    }
    auto *host = new RecordingHostServices;
    setHost(std::unique_ptr<HostServices>(host));
    QTimer::singleShot(GiveUpMs, &app, &QCoreApplication::quit);
    const auto port = static_cast<quint16>(args[3].toUInt());

    if (args[1] == QLatin1String("ntp")) {
        NtpClient client;
        client.setServerPort(port);
        if (args.size() > 4)
            client.setSampleCount(args[4].toInt());
        if (args.size() > 5) {
            // A test's quick exchange asks its own chronyd faster than NIST would allow.
            client.setSampleIntervalMs(args[5].toInt());
            serverEtiquette().setMinimumSpacingMs(args[5].toInt());
        }
        follow(client, app);
        client.start(args[2]);
        app.exec();
        if (!host->clockSteppedByNsecs)
            return 1;
        std::printf("STEPPED %lld\n", static_cast<long long>(*host->clockSteppedByNsecs));
        return 0;
    }

    TimeSyncClient client;
    client.setServerPort(port);
    std::int64_t setAtNs = 0;
    // The recording setter answers at once, so this is the clock's reading when it was set.
    QObject::connect(&client, &TimeSyncClient::lineLogged, &app, [&setAtNs](const QString &line) {
        if (line == syncLog::SuccessLine)
            setAtNs = clockNs();
    });
    follow(client, app);
    client.start(args[2]);
    app.exec();
    if (!host->clockSetTo)
        return 1;
    const SystemTime &t = *host->clockSetTo;
    const QDateTime utc(
        QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds), Qt::UTC);
    std::printf("SET %.3f AT %lld\n", double(utc.toMSecsSinceEpoch()) / 1000.0, static_cast<long long>(setAtNs));
    return 0;
}
