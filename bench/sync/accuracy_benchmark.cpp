// How far from the true time a synchronisation leaves the clock, when the clock was 372.1 ms behind.
// The servers keep the true time: Debian's chronyd (NTP) and xinetd's built-in time service (RFC 868)
// on 127.0.0.1, each from a private configuration. The clients run under libfaketime with the clock
// 372.1 ms behind: the program (`sync_once`, whose clock setter only records) and, beside it, NTPsec's
// `ntpdig` against the same chronyd and `rdate -p` against the same xinetd.
//   NTP: the program steps the clock by the offset it measured, so the set time is off by
//   |offset - 372.1 ms|; ntpdig prints the offset it measured, judged the same way.
//   RFC 868: the program sets the middle of the server's second; its error is the set time less the
//   true time at the moment of setting. rdate prints the time it got; its error is that less the true time when it ends.
// ntpdig always asks port 123; it is started through a three-line Python prelude that points that
// port at this chronyd's, so no system NTP service has to give up its port.
// Run: accuracy_benchmark [ntp rounds] [rfc868 rounds]   Prints "RESULT <key> <value>" lines.
#include "bench_support.h"
#include "chrony_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

constexpr double BehindSeconds = 0.3721;
// An RFC 868 reply is good to half a second: a clock within that of its server is left alone, so the
// RFC 868 rounds run with the clock far enough behind to be set.
constexpr double Rfc868BehindSeconds = 3.3721;

const QStringList SystemFolders {
    QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")};

QString findProgram(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name), SystemFolders);
}

// xinetd serving only its built-in RFC 868 time service over TCP on 127.0.0.1, from a private file.
class XinetdTimeServer
{
public:
    ~XinetdTimeServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    bool start()
    {
        const QString xinetd = findProgram("xinetd");
        if (xinetd.isEmpty() || !dir_.isValid())
            return false;
        { // a free port: bound, read, released
            QTcpServer free;
            free.listen(QHostAddress::LocalHost);
            port_ = free.serverPort();
        }
        QFile conf(dir_.filePath(QStringLiteral("xinetd.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // UNLISTED: not looked up in /etc/services, so it may listen on a port of its own.
        conf.write(QStringLiteral("service time\n{\n\ttype = INTERNAL UNLISTED\n\tid = time-stream\n"
                                  "\tsocket_type = stream\n\tprotocol = tcp\n\twait = no\n%1"
                                  "\tport = %2\n\tbind = 127.0.0.1\n}\n")
                       .arg(geteuid() == 0 ? QStringLiteral("\tuser = root\n") : QString())
                       .arg(port_)
                       .toUtf8());
        conf.close();
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(xinetd,
            {QStringLiteral("-dontfork"), QStringLiteral("-f"), conf.fileName(), QStringLiteral("-pidfile"),
                dir_.filePath(QStringLiteral("xinetd.pid"))});
        QTcpSocket probe;
        for (int attempt = 0; attempt < 50 && process_.state() != QProcess::NotRunning; ++attempt) {
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(100))
                return true;
            probe.abort();
            QThread::msleep(100);
        }
        return false;
    }

    [[nodiscard]] quint16 port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// A program run under libfaketime with the clock `seconds` behind: its standard output, and the
// true time in ns when it ended.
struct Run
{
    QByteArray output;
    qint64 endedNs = 0;
    bool ok = false;
};
Run behind(const QString &program, const QStringList &arguments, double seconds = BehindSeconds)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(env);
    const QString offset = QLatin1Char('-') + QString::number(seconds, 'f', 4);
    process.start(findProgram("faketime"), QStringList {QStringLiteral("-f"), offset, program} + arguments);
    const bool finished = process.waitForFinished(60'000);
    Run run;
    run.endedNs = bench::realtimeNs();
    run.output = process.readAllStandardOutput();
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!finished)
        process.kill();
    // Their logs are shown only when something went wrong.
    if (!run.ok)
        std::fprintf(stderr, "%s failed:\n%s%s\n", qPrintable(program), run.output.constData(),
            process.readAllStandardError().constData());
    return run;
}

QString syncOnce()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sync_once");
}

// The program's NTP error in microseconds; with busy, its UI thread is busy 80% of the time.
std::optional<double> programNtpErrorUs(quint16 port, bool busy = false)
{
    QStringList arguments {QStringLiteral("ntp"), QStringLiteral("127.0.0.1"), QString::number(port)};
    if (busy)
        arguments.prepend(QStringLiteral("--busy"));
    const Run run = behind(syncOnce(), arguments);
    const QList<QByteArray> words = run.output.simplified().split(' ');
    if (!run.ok || words.size() != 2 || words[0] != "STEPPED")
        return std::nullopt;
    return std::abs(words[1].toDouble() / 1e3 - BehindSeconds * 1e6);
}

// The error of the offset `sparvane --check-clock` prints, in microseconds.
std::optional<double> clockCheckErrorUs(quint16 port)
{
    const Run run = behind(QCoreApplication::applicationDirPath() + QStringLiteral("/sparvane"),
        {QStringLiteral("--check-clock"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--json"),
            QStringLiteral("--tolerance"), QStringLiteral("1000")});
    const QRegularExpression offset(QStringLiteral(R"("offset_ms":(-?[\d.]+))"));
    const QRegularExpressionMatch match = offset.match(QString::fromUtf8(run.output));
    if (!run.ok || !match.hasMatch())
        return std::nullopt;
    return std::abs(match.captured(1).toDouble() * 1e3 - BehindSeconds * 1e6);
}

// ntpdig's NTP error in microseconds: "2026-12-13 01:10:41.293812 (+0000) +0.372060 +/- ...".
std::optional<double> ntpdigErrorUs(quint16 port)
{
    const QString prelude = QStringLiteral(
        "import runpy, socket, sys\n"
        "real = socket.getaddrinfo\n"
        "socket.getaddrinfo = lambda host, port, *rest: real(host, %1 if port == 123 else port, *rest)\n"
        "sys.argv = ['ntpdig', '127.0.0.1']\n"
        "runpy.run_path('%2', run_name='__main__')\n")
                                .arg(port)
                                .arg(findProgram("ntpdig"));
    const Run run = behind(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), prelude});
    static const QRegularExpression offset(QStringLiteral(R"(\) ([+-]\d+\.\d+) \+/-)"));
    const QRegularExpressionMatch match = offset.match(QString::fromUtf8(run.output));
    if (!run.ok || !match.hasMatch())
        return std::nullopt;
    return std::abs(match.captured(1).toDouble() - BehindSeconds) * 1e6;
}

// The program's RFC 868 error in milliseconds: "SET <Unix seconds.ms> AT <its clock in ns>".
std::optional<double> programRfc868ErrorMs(quint16 port)
{
    const Run run = behind(syncOnce(), {QStringLiteral("rfc868"), QStringLiteral("127.0.0.1"), QString::number(port)},
        Rfc868BehindSeconds);
    const QList<QByteArray> words = run.output.simplified().split(' ');
    if (!run.ok || words.size() != 4 || words[0] != "SET")
        return std::nullopt;
    const double trueAtSettingNs = words[3].toDouble() + Rfc868BehindSeconds * 1e9;
    return std::abs(words[1].toDouble() * 1e9 - trueAtSettingNs) / 1e6;
}

// rdate's RFC 868 error in milliseconds: "Sun Dec 13 01:13:00 UTC 2026".
std::optional<double> rdateErrorMs(quint16 port)
{
    const Run run = behind(findProgram("rdate"),
        {QStringLiteral("-p"), QStringLiteral("-o"), QString::number(port), QStringLiteral("127.0.0.1")},
        Rfc868BehindSeconds);
    const QDateTime printed = QLocale::c().toDateTime(
        QString::fromLatin1(run.output.simplified()), QStringLiteral("ddd MMM d HH:mm:ss 'UTC' yyyy"));
    if (!run.ok || !printed.isValid())
        return std::nullopt;
    QDateTime utc = printed;
    utc.setTimeSpec(Qt::UTC);
    return std::abs(double(utc.toSecsSinceEpoch()) * 1e9 - double(run.endedNs)) / 1e6;
}

// Sleeps at least `atLeastS`, until the true time is `fraction` of the way through a second.
void waitForPhase(double atLeastS, double fraction)
{
    constexpr qint64 NsPerSecond = 1'000'000'000;
    const qint64 earliest = bench::realtimeNs() + qint64(atLeastS * 1e9);
    const qint64 target = earliest / NsPerSecond * NsPerSecond + qint64(fraction * 1e9);
    const qint64 at = target >= earliest ? target : target + NsPerSecond;
    QThread::usleep(static_cast<unsigned long>((at - bench::realtimeNs()) / 1000));
}

void report(const char *key, const std::vector<double> &values, bool mean)
{
    if (values.empty()) {
        std::fprintf(stderr, "%s: no measurement\n", key);
        return;
    }
    bench::result(key,
        mean ? std::accumulate(values.begin(), values.end(), 0.0) / double(values.size())
             : bench::median(values));
}

void keep(std::vector<double> &values, std::optional<double> value)
{
    if (value)
        values.push_back(*value);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int ntpRounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int rfc868Rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (findProgram("faketime").isEmpty()) {
        std::fprintf(stderr, "faketime is not installed: no accuracy figures\n");
        return 1;
    }

    bool failed = false;
    ChronyServer chrony;
    if (chrony.start()) {
        std::vector<double> ours, ntpdig, busy, check;
        for (int round = 0; round < ntpRounds; ++round) {
            std::fprintf(stderr, "NTP round %d of %d...\n", round + 1, ntpRounds);
            const std::optional<double> error = programNtpErrorUs(chrony.port());
            failed = failed || !error;
            keep(ours, error);
            keep(ntpdig, ntpdigErrorUs(chrony.port()));
            const std::optional<double> busyError = programNtpErrorUs(chrony.port(), true);
            failed = failed || !busyError;
            keep(busy, busyError);
            const std::optional<double> checkError = clockCheckErrorUs(chrony.port());
            failed = failed || !checkError;
            keep(check, checkError);
        }
        report("ntp_error_us", ours, false);
        report("ntp_ntpdig_error_us", ntpdig, false);
        report("ntp_busy_error_us", busy, false);
        report("check_error_us", check, false);
    } else {
        std::fprintf(stderr, "no NTP figures: %s\n", qPrintable(chrony.error()));
        failed = true;
    }

    XinetdTimeServer xinetd;
    if (xinetd.start()) {
        std::vector<double> ours, rdate;
        for (int round = 0; round < rfc868Rounds; ++round) {
            // Each round starts at its own fraction of the true second, spread evenly over it, so the
            // errors of readings to the second are weighed over the whole second; the rounds lie
            // more than the server's 4 s apart, so the program never waits for its turn.
            waitForPhase(4.1, (round + 0.5) / rfc868Rounds);
            const std::optional<double> error = programRfc868ErrorMs(xinetd.port());
            failed = failed || !error;
            keep(ours, error);
            keep(rdate, rdateErrorMs(xinetd.port()));
        }
        report("rfc868_error_ms", ours, true);
        report("rfc868_rdate_error_ms", rdate, true);
    } else {
        std::fprintf(stderr, "no RFC 868 figures: xinetd is not installed or did not start\n");
        failed = true;
    }
    return failed ? 1 : 0;
}
