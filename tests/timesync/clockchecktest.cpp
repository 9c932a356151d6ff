#include "chrony_server.h"
#include "clock_check.h"
#include "command_line.h"
#include "core_test_environment.h"
#include "kernel_time.h"
#include "program_run.h"
#include "scripted_ntp_server.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <chrono>

namespace {

using Run = ProgramRun;

// A system bus that is not there.
constexpr const char *NoSystemBus = "unix:path=/nonexistent/system_bus_socket";

// The environment of a run of the program: no display, no window system, no system bus, and the
// user's settings under `home`, the test's own.
QProcessEnvironment programEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLatin1(NoSystemBus));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    return env;
}

// Runs the program as a first run, with settings of its own; under libfaketime with the clock the
// given seconds off when `offset` is not empty.
Run program(const QStringList &arguments, const QString &offset = QString())
{
    const QTemporaryDir home;
    return runProgram(QStringLiteral(SPARVANE_PROGRAM), arguments, programEnvironment(home), offset);
}

// Runs the program with its settings under `home` while this thread's event loop goes on, so that a
// scripted server of the test answers it.
Run programServedHere(const QStringList &arguments, const QTemporaryDir &home)
{
    return runProgramServedHere(QStringLiteral(SPARVANE_PROGRAM), arguments, programEnvironment(home));
}

// The system clock now, in ns since 1970: what a scripted server that keeps true time answers.
qint64 systemNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A scripted server's answer that keeps this machine's time, `offsetMs` ahead, with the other fields
// as given.
QByteArray timeAnswer(const QByteArray &request, qint64 offsetMs = 0, ScriptedNtpServer::Reply r = {})
{
    r.receiveNs = r.transmitNs = systemNowNs() + offsetMs * 1'000'000;
    return ScriptedNtpServer::reply(request, r);
}

// A scripted server's kiss-o'-death with the given code.
QByteArray kissAnswer(const QByteArray &request, const QByteArray &code)
{
    ScriptedNtpServer::Reply r;
    r.stratum = 0;
    r.referenceId = code;
    return ScriptedNtpServer::reply(request, r);
}

// The command line of a one-query check of `server`, and any more options.
QStringList checkOf(const ScriptedNtpServer &server, const QStringList &more = {})
{
    return QStringList {QStringLiteral("--check-clock"), QStringLiteral("127.0.0.1:%1").arg(server.port()),
               QStringLiteral("--samples"), QStringLiteral("1")}
    + more;
}

QString at(const ChronyServer &chrony)
{
    return QStringLiteral("127.0.0.1:%1").arg(chrony.port());
}

} // namespace

class ClockCheckTest : public QObject
{
    Q_OBJECT

    ChronyServer chrony_;

private slots:
    void initTestCase()
    {
        // The system's view of its clock is asked of the host's bus nowhere: the cases read it as unknown.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", NoSystemBus);
        if (ChronyServer::program().isEmpty())
            QFAIL("chronyd is not installed (Debian package chrony)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty(),
            "faketime is not installed (Debian package faketime)");
        QVERIFY2(chrony_.start(), qPrintable(chrony_.error()));
    }

    void readsTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<bool>("json");
        QTest::newRow("defaults") << QStringList {"--check-clock"} << "time.nist.gov" << 123 << 4 << 100.0
                                  << false;
        QTest::newRow("everything") << QStringList {"--check-clock", "pool.example:1123", "--samples", "2",
            "--tolerance", "20.5", "--json"}
                                    << "pool.example" << 1123 << 2 << 20.5 << true;
        QTest::newRow("IPv6 with a port")
            << QStringList {"--json", "--check-clock", "[::1]:4123"} << "::1" << 4123 << 4 << 100.0 << true;
        QTest::newRow("IPv6 alone") << QStringList {"--check-clock", "::1"} << "::1" << 123 << 4 << 100.0
                                    << false;
    }
    void readsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(int, samples);
        QFETCH(double, tolerance);
        QFETCH(bool, json);
        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(line.action, CommandLine::Action::CheckClock);
        QCOMPARE(line.server, server);
        QCOMPARE(line.port, port);
        QCOMPARE(line.samples, samples);
        QCOMPARE(line.toleranceMs, tolerance);
        QCOMPARE(line.json, json);
    }

    // chronyd leaves the kernel's unsynchronised flag set unless told to keep the hardware clock,
    // but keeps its maximum error small; the kernel alone lets that grow to 16 s.
    void readsWhetherAServiceKeepsTheClock_data()
    {
        QTest::addColumn<bool>("clockError");
        QTest::addColumn<bool>("unsyncFlag");
        QTest::addColumn<qint64>("maxErrorUs");
        QTest::addColumn<bool>("synchronised");
        QTest::newRow("ntpd or chronyd with rtcsync") << false << false << qint64(30'000) << true;
        QTest::newRow("chronyd without rtcsync") << true << true << qint64(250'000) << true;
        QTest::newRow("nobody since boot") << true << true << qint64(16'000'000) << false;
        QTest::newRow("flag cleared, error at the limit") << false << false << qint64(16'000'000) << true;
    }
    void readsWhetherAServiceKeepsTheClock()
    {
        QFETCH(bool, clockError);
        QFETCH(bool, unsyncFlag);
        QFETCH(qint64, maxErrorUs);
        QFETCH(bool, synchronised);
        const KernelTimeStatus status = kernelTimeStatusFrom(clockError, unsyncFlag, maxErrorUs, 1200);
        QVERIFY(status.known);
        QCOMPARE(status.synchronised, synchronised);
        QCOMPARE(status.estimatedErrorUs.has_value(), synchronised);
    }

    void wordsWhatTheSystemSays_data()
    {
        QTest::addColumn<int>("kernel"); // -1 unknown, 0 not synchronised, 1 synchronised
        QTest::addColumn<int>("timedated"); // -1 no answer, 0 network time off, 1 on and synchronised
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("synchronized"); // as JSON
        QTest::addColumn<QString>("estimatedError"); // as JSON
        QTest::newRow("chrony keeps it") << 1 << 1
                                         << "The system keeps its own time: the kernel says the clock is "
                                            "synchronised by a time service (estimated error 0.5 ms); "
                                            "systemd-timedated has network time on, synchronised."
                                         << "true"
                                         << "0.512";
        QTest::newRow("nobody keeps it")
            << 0 << 0
            << "The system does not keep its own time: the kernel says the clock is "
               "not synchronised; systemd-timedated has network time off, not "
               "synchronised."
            << "false"
            << "null";
        QTest::newRow("nobody to ask")
            << -1 << -1
            << "Whether the system keeps its own time is unknown: the kernel's view is "
               "unknown; systemd-timedated did not answer."
            << "null"
            << "null";
    }
    void wordsWhatTheSystemSays()
    {
        QFETCH(int, kernel);
        QFETCH(int, timedated);
        QFETCH(QString, line);
        QFETCH(QString, synchronized);
        QFETCH(QString, estimatedError);
        ClockCheck::SystemView system;
        if (kernel >= 0)
            system.kernelSynchronised = kernel == 1;
        if (kernel == 1)
            system.kernelEstimatedErrorMs = 0.512;
        if (timedated >= 0)
            system.networkTimeOn = system.networkTimeSynchronised = timedated == 1;
        const ClockCheck::Request request {QStringLiteral("time.nist.gov"), 123, 4, 100, false};
        NtpPacket::Sample best {372'100'000, 31'000'000, 1, 0};
        QCOMPARE(ClockCheck::text(request, best, 4, system),
            QStringLiteral(
                "time.nist.gov:123: offset +372.1 ms (this clock is behind), delay 31.0 ms, stratum 1, "
                "4 samples\n")
                + line + QStringLiteral("\nOutside the tolerance of 100 ms.\n"));
        const QString json = ClockCheck::json(request, best, 4, system);
        QVERIFY2(json.contains(QStringLiteral("\"system_synchronized\":") + synchronized), qPrintable(json));
        QVERIFY2(json.contains(QStringLiteral("\"system_estimated_error_ms\":") + estimatedError),
            qPrintable(json));
    }

    // Measures against chronyd, which serves this very clock, and sets nothing: the recording host
    // services would have written down any change.
    void measuresWithoutSettingAnything()
    {
        CoreTestEnvironment env;
        env.useSystemClock();
        QString out, errors;
        QTextStream outStream(&out), errorStream(&errors);
        const int status = ClockCheck::run(
            {QStringLiteral("127.0.0.1"), chrony_.port(), 1, 100, false}, outStream, errorStream);
        QCOMPARE(status, 0);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(
            QRegularExpression(QStringLiteral(R"(^127\.0\.0\.1:)") + QString::number(chrony_.port())
                + QStringLiteral(
                    R"(: offset (0\.0 ms|[+-]\d+\.\d ms \(this clock is (behind|ahead)\)), delay \d+\.\d ms, stratum 8, 1 sample$)"))
                .match(lines.at(0))
                .hasMatch(),
            qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QLatin1String(" its own time")), qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("Within the tolerance of 100 ms."));
        QVERIFY(env.host().calls.isEmpty());
    }

    // The exit status says the verdict: 0 within the tolerance, 1 outside it, whichever way the
    // clock is off.
    void measuresAClockOff_data()
    {
        QTest::addColumn<QString>("fake"); // faketime's offset
        QTest::addColumn<QString>("tolerance");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("within");
        QTest::addColumn<double>("offset");
        QTest::newRow("behind, tolerance 100 ms") << "-0.3721" << "100" << 1 << false << 372.1;
        QTest::newRow("behind, tolerance 500 ms") << "-0.3721" << "500" << 0 << true << 372.1;
        QTest::newRow("ahead, tolerance 100 ms") << "+0.3721" << "100" << 1 << false << -372.1;
        QTest::newRow("ahead, tolerance 500 ms") << "+0.3721" << "500" << 0 << true << -372.1;
    }
    void measuresAClockOff()
    {
        QFETCH(QString, fake);
        QFETCH(QString, tolerance);
        QFETCH(int, status);
        QFETCH(bool, within);
        QFETCH(double, offset);
        const Run run = program(
            {QStringLiteral("--check-clock"), at(chrony_), QStringLiteral("--samples"), QStringLiteral("1"),
                QStringLiteral("--tolerance"), tolerance, QStringLiteral("--json")},
            fake);
        QVERIFY2(run.status == status, run.errors.constData());
        const QJsonObject object = QJsonDocument::fromJson(run.out).object();
        QStringList keys = object.keys();
        keys.sort();
        QCOMPARE(keys,
            (QStringList {"address", "delay_ms", "error_bound_ms", "leap", "measured_at", "offset_ms",
                "reference_id", "root_delay_ms", "root_dispersion_ms", "samples", "server", "stratum",
                "system_estimated_error_ms", "system_synchronized", "tolerance_ms", "verdict",
                "within_tolerance"}));
        QCOMPARE(object.value("server").toString(), at(chrony_));
        QCOMPARE(object.value("address").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(object.value("verdict").toString(), within ? QStringLiteral("within") : QStringLiteral("outside"));
        // Loopback and chronyd's own root distance: well under a millisecond of doubt.
        QVERIFY2(object.value("error_bound_ms").toDouble() < 5.0, run.out.constData());
        QVERIFY2(std::abs(object.value("offset_ms").toDouble() - offset) < 1.0, run.out.constData());
        QVERIFY(object.value("delay_ms").toDouble() >= 0);
        QCOMPARE(object.value("stratum").toInt(), 8);
        QCOMPARE(object.value("samples").toInt(), 1);
        QCOMPARE(object.value("tolerance_ms").toDouble(), tolerance.toDouble());
        QCOMPARE(object.value("within_tolerance").toBool(), within);
        QVERIFY(object.value("system_synchronized").isBool() || object.value("system_synchronized").isNull());
        QVERIFY(object.value("system_estimated_error_ms").isDouble()
            || object.value("system_estimated_error_ms").isNull());
    }

    void printsOneLineForTheMeasurement_data()
    {
        QTest::addColumn<QString>("fake");
        QTest::addColumn<QString>("offset");
        QTest::newRow("behind") << "-0.3721" << R"(\+372\.\d ms \(this clock is behind\))";
        QTest::newRow("ahead") << "+0.3721" << R"(-372\.\d ms \(this clock is ahead\))";
    }
    void printsOneLineForTheMeasurement()
    {
        QFETCH(QString, fake);
        QFETCH(QString, offset);
        const Run run = program(
            {QStringLiteral("--check-clock"), at(chrony_), QStringLiteral("--samples"), QStringLiteral("1")},
            fake);
        QCOMPARE(run.status, 1);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^127\.0\.0\.1:)") + QString::number(chrony_.port())
                     + QStringLiteral(": offset ") + offset
                     + QStringLiteral(R"(, delay \d+\.\d ms, stratum 8, 1 sample$)"))
                     .match(QString::fromUtf8(lines.at(0)))
                     .hasMatch(),
            lines.at(0).constData());
        QCOMPARE(lines.at(2), QByteArray("Outside the tolerance of 100 ms."));
    }

    void saysSoWhenNoUsableReplyCame()
    {
        quint16 closedPort = 0;
        {
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            closedPort = probe.localPort();
        }
        const Run run
            = program({QStringLiteral("--check-clock"), QStringLiteral("127.0.0.1:%1").arg(closedPort),
                QStringLiteral("--samples"), QStringLiteral("1"), QStringLiteral("--json")});
        QCOMPARE(run.status, 3);
        QVERIFY2(run.errors.contains("sparvane: no usable reply from 127.0.0.1"), run.errors.constData());
        // A script reading the JSON still gets one object, with the reason.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), run.out.constData());
        QVERIFY2(document.object().value("error").toString().startsWith(
                     QLatin1String("no usable reply from 127.0.0.1")),
            run.out.constData());
        QCOMPARE(
            document.object().value("server").toString(), QStringLiteral("127.0.0.1:%1").arg(closedPort));
        QCOMPARE(run.out.count('\n'), 1);
    }

    // A server that sent DENY is not asked by the next run either, a check from cron say.
    void aRefusalOutlivesTheRun()
    {
        ScriptedNtpServer server(
            {[](const QByteArray &request) { return QList {kissAnswer(request, "DENY")}; }});
        const QTemporaryDir home;
        for (int run = 0; run < 2; ++run) {
            const Run done = programServedHere(checkOf(server), home);
            QCOMPARE(done.status, 3);
            if (run == 1)
                QVERIFY2(done.errors.contains("it refused this client earlier (kiss-o'-death DENY"),
                    done.errors.constData());
        }
        QCOMPARE(server.requests(), 1);
    }

    // NIST refuses clients that ask more than once every 4 s, whether one run asks or two in a row.
    void theNextRunWaitsForTheServersTurn()
    {
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        ScriptedNtpServer server({[&](const QByteArray &request) {
            arrivals << clock.elapsed();
            return QList {timeAnswer(request)};
        }});
        const QTemporaryDir home;
        for (int run = 0; run < 2; ++run) {
            const Run done = programServedHere(checkOf(server), home);
            QVERIFY2(done.status == 0, done.errors.constData());
        }
        QCOMPARE(arrivals.size(), 2);
        QVERIFY2(arrivals.at(1) - arrivals.at(0) >= 3990,
            qPrintable(QString::number(arrivals.at(1) - arrivals.at(0))));
    }

    // A RATE doubles the spacing for the next runs too. A run whose turn is further off than 8 s asks
    // nothing and says when to try again.
    void theNextRunsHeedARate()
    {
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        ScriptedNtpServer server({[&](const QByteArray &request) {
            arrivals << clock.elapsed();
            return QList {kissAnswer(request, "RATE")};
        }});
        const QTemporaryDir home;
        const QStringList arguments = checkOf(server, {QStringLiteral("--json")});
        for (int run = 0; run < 2; ++run) {
            const Run done = programServedHere(arguments, home);
            QVERIFY2(done.status == 3, done.errors.constData());
        }
        QCOMPARE(arrivals.size(), 2);
        QVERIFY2(arrivals.at(1) - arrivals.at(0) >= 7990,
            qPrintable(QString::number(arrivals.at(1) - arrivals.at(0))));

        // Now 16 s between queries, and the last one just now.
        const Run refused = programServedHere(arguments, home);
        QCOMPARE(refused.status, 3);
        const QString reason = QJsonDocument::fromJson(refused.out).object().value("error").toString();
        const QRegularExpressionMatch notNow = QRegularExpression(
            QStringLiteral(R"(: not asking 127\.0\.0\.1 now: it )"
                           R"(was asked (\d+\.\d) s ago, and is asked at most once every 16 s; try )"
                           R"(again after (\d\d:\d\d:\d\d) UTC$)"))
                                                   .match(reason);
        QVERIFY2(reason.startsWith(QLatin1String("no usable reply from 127.0.0.1")) && notNow.hasMatch(),
            qPrintable(reason));
        QVERIFY2(notNow.captured(1).toDouble() < 2.0, qPrintable(reason));
        // The turn comes 16 s after the last query, to the next whole second.
        const QTime turn = QTime::fromString(notNow.captured(2), QStringLiteral("HH:mm:ss"));
        const qint64 secondsToTurn = QDateTime::currentDateTimeUtc().time().secsTo(turn);
        QVERIFY2((secondsToTurn + 86'400) % 86'400 >= 13 && (secondsToTurn + 86'400) % 86'400 <= 17,
            qPrintable(reason));
        QVERIFY2(refused.errors.contains("\n   not asking 127.0.0.1 now: it was asked "),
            refused.errors.constData());
        QCOMPARE(arrivals.size(), 2);
    }

    // The answer names what was asked: the server as named with its port, the address asked, and
    // what the server said of itself.
    void namesWhatWasAsked_data()
    {
        QTest::addColumn<int>("stratum");
        QTest::addColumn<QByteArray>("referenceId");
        QTest::addColumn<int>("leap");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stratum 1, a leap second tonight") << 1 << QByteArray("GPS") << 1 << "GPS";
        QTest::newRow("stratum 2") << 2 << QByteArray::fromHex("C0000201") << 0 << "192.0.2.1";
    }
    void namesWhatWasAsked()
    {
        QFETCH(int, stratum);
        QFETCH(QByteArray, referenceId);
        QFETCH(int, leap);
        QFETCH(QString, shown);
        ScriptedNtpServer::Reply r;
        r.stratum = stratum;
        r.referenceId = referenceId;
        r.leap = leap;
        r.rootDelay = 0x0000'1000; // 62.5 ms
        r.rootDispersion = 0x0000'0800; // 31.25 ms
        ScriptedNtpServer server(
            {[&r](const QByteArray &request) { return QList {timeAnswer(request, 0, r)}; }});
        const QTemporaryDir home;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const Run run = programServedHere(checkOf(server, {QStringLiteral("--json")}), home);
        QVERIFY2(run.status == 0, run.errors.constData());
        const QJsonObject object = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(object.value("server").toString(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
        QCOMPARE(object.value("address").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(object.value("stratum").toInt(), stratum);
        QCOMPARE(object.value("leap").toInt(), leap);
        QCOMPARE(object.value("reference_id").toString(), shown);
        QCOMPARE(object.value("root_delay_ms").toDouble(), 62.5);
        QCOMPARE(object.value("root_dispersion_ms").toDouble(), 31.25);
        const QString measuredAt = object.value("measured_at").toString();
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"))
                     .match(measuredAt)
                     .hasMatch(),
            qPrintable(measuredAt));
        const QDateTime at = QDateTime::fromString(measuredAt, Qt::ISODateWithMs);
        QVERIFY2(at >= before.addMSecs(-1) && at <= QDateTime::currentDateTimeUtc(), qPrintable(measuredAt));
    }

    void namesTheServerWithItsPort_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("named");
        QTest::newRow("name") << "time.nist.gov" << 123 << "time.nist.gov:123";
        QTest::newRow("IPv4") << "127.0.0.1" << 14125 << "127.0.0.1:14125";
        QTest::newRow("IPv6") << "::1" << 4123 << "[::1]:4123";
    }
    void namesTheServerWithItsPort()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, named);
        const ClockCheck::Request request {host, quint16(port), 4, 100, true};
        const NtpPacket::Sample best {1'000'000, 2'000'000, 1, 0};
        QVERIFY(
            ClockCheck::text(request, best, 4, {}).startsWith(named + QStringLiteral(": offset +1.0 ms")));
        QCOMPARE(
            QJsonDocument::fromJson(ClockCheck::json(request, best, 4, {}).toUtf8()).object().value("server"),
            named);
        QCOMPARE(QJsonDocument::fromJson(ClockCheck::jsonError(request, QStringLiteral("none")).toUtf8())
                     .object()
                     .value("server"),
            named);
    }

    // The reason a check gives names the kiss-o'-death the server sent.
    void namesTheKissOfDeath_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("RATE") << QByteArray("RATE")
                              << "kiss-o'-death RATE: from now on it is asked at most once every 8 s";
        QTest::newRow("DENY") << QByteArray("DENY")
                              << "kiss-o'-death DENY: it is not asked again for 24 hours";
        QTest::newRow("RSTR") << QByteArray("RSTR")
                              << "kiss-o'-death RSTR: it is not asked again for 24 hours";
        QTest::newRow("another code")
            << QByteArray("XMIT") << "reply refused: kiss-o'-death XMIT: the server sent no time";
    }
    void namesTheKissOfDeath()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, reason);
        ScriptedNtpServer server(
            {[&code](const QByteArray &request) { return QList {kissAnswer(request, code)}; }});
        const QTemporaryDir home;
        const Run run = programServedHere(checkOf(server, {QStringLiteral("--json")}), home);
        QCOMPARE(run.status, 3);
        QCOMPARE(QJsonDocument::fromJson(run.out).object().value("error").toString(),
            QStringLiteral("no usable reply from 127.0.0.1:%1: ").arg(server.port()) + reason);
        QVERIFY2(run.errors.contains(("   " + reason).toUtf8()), run.errors.constData());
    }

    // Outside only when the offset less the measurement's bound is past the tolerance; undetermined
    // only when the bound reaches across it.
    void givesTheVerdictOfTheMeasurement_data()
    {
        QTest::addColumn<int>("offsetMs"); // the server ahead of this clock
        QTest::addColumn<quint32>("rootDispersion"); // 16.16 seconds: the bound, less half the round trip
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("600 ± 200 ms") << 600 << quint32(0x0000'3333) << 1 << "outside";
        QTest::newRow("-600 ± 200 ms") << -600 << quint32(0x0000'3333) << 1 << "outside";
        QTest::newRow("1200 ± 1000 ms") << 1200 << quint32(0x0001'0000) << 1 << "outside";
        QTest::newRow("600 ± 550 ms") << 600 << quint32(0x0000'8CCD) << 4 << "undetermined";
        QTest::newRow("150 ± 200 ms") << 150 << quint32(0x0000'3333) << 4 << "undetermined";
        QTest::newRow("20 ± 50 ms") << 20 << quint32(0x0000'0CCD) << 0 << "within";
    }
    void givesTheVerdictOfTheMeasurement()
    {
        QFETCH(int, offsetMs);
        QFETCH(quint32, rootDispersion);
        QFETCH(int, status);
        QFETCH(QString, verdict);
        ScriptedNtpServer::Reply r;
        r.rootDispersion = rootDispersion;
        ScriptedNtpServer server(
            {[&](const QByteArray &request) { return QList {timeAnswer(request, offsetMs, r)}; }});
        const QTemporaryDir home;
        const Run run = programServedHere(
            checkOf(server, {QStringLiteral("--tolerance"), QStringLiteral("100"), QStringLiteral("--json")}),
            home);
        QVERIFY2(run.status == status, run.out.constData());
        const QJsonObject object = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(object.value("verdict").toString(), verdict);
        // The reply may have taken any part of the round trip.
        QVERIFY2(std::abs(object.value("offset_ms").toDouble() - offsetMs)
                <= object.value("delay_ms").toDouble() / 2 + 1,
            run.out.constData());
    }

    // The verdict counts the measurement's own error bound: half the round trip plus the server's
    // root distance.
    void givesAVerdictWithItsBound_data()
    {
        QTest::addColumn<qint64>("offsetUs");
        QTest::addColumn<qint64>("delayUs");
        QTest::addColumn<qint64>("rootDistanceUs"); // as root dispersion
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<double>("bound");
        QTest::addColumn<QString>("line");
        QTest::newRow("within") << qint64(40'000) << qint64(20'000) << qint64(5'000) << "within" << 15.0
                                << "Within the tolerance of 100 ms.";
        QTest::newRow("1800 ms round trip") << qint64(40'000) << qint64(1'800'000) << qint64(5'000)
                                            << "undetermined" << 905.0
                                            << "Undetermined against the tolerance of 100 ms: the measurement "
                                               "is good only to 905.0 ms (half the round trip and the "
                                               "server's distance from its source).";
        QTest::newRow("root distance 1.4 s") << qint64(-40'000) << qint64(2'000) << qint64(1'400'000)
                                             << "undetermined" << 1401.0
                                             << "Undetermined against the tolerance of 100 ms: the "
                                                "measurement is good only to 1401.0 ms (half the round trip "
                                                "and the server's distance from its source).";
        QTest::newRow("outside despite the bound") << qint64(-372'100) << qint64(20'000) << qint64(5'000)
                                                   << "outside" << 15.0 << "Outside the tolerance of 100 ms.";
        QTest::newRow("just within") << qint64(85'000) << qint64(20'000) << qint64(5'000) << "within" << 15.0
                                     << "Within the tolerance of 100 ms.";
        QTest::newRow("just past within") << qint64(85'001) << qint64(20'000) << qint64(5'000)
                                          << "undetermined" << 15.0
                                          << "Undetermined against the tolerance of 100 ms: the measurement "
                                             "is good only to 15.0 ms (half the round trip and the "
                                             "server's distance from its source).";
    }
    void givesAVerdictWithItsBound()
    {
        QFETCH(qint64, offsetUs);
        QFETCH(qint64, delayUs);
        QFETCH(qint64, rootDistanceUs);
        QFETCH(QString, verdict);
        QFETCH(double, bound);
        QFETCH(QString, line);
        const ClockCheck::Request request {QStringLiteral("time.nist.gov"), 123, 4, 100, false};
        NtpPacket::Sample best {offsetUs * 1000, delayUs * 1000, 1, 0, 0, rootDistanceUs * 1000};
        const QStringList lines = ClockCheck::text(request, best, 4, {}).trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.last(), line);
        const QJsonObject object = QJsonDocument::fromJson(ClockCheck::json(request, best, 4, {}).toUtf8()).object();
        QCOMPARE(object.value("verdict").toString(), verdict);
        QCOMPARE(object.value("error_bound_ms").toDouble(), bound);
        QCOMPARE(object.value("within_tolerance").toBool(), verdict == QLatin1String("within"));
    }

    // A clock that is right is neither ahead nor behind.
    void printsAZeroOffsetWithoutADirection()
    {
        const ClockCheck::Request request {QStringLiteral("time.nist.gov"), 123, 4, 100, false};
        NtpPacket::Sample best {-40'000, 200'000, 1, 0, 0, 0};
        QCOMPARE(ClockCheck::text(request, best, 4, {}).section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("time.nist.gov:123: offset 0.0 ms, delay 0.2 ms, stratum 1, 4 samples"));
    }

    void refusesBadUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("mistake");
        QTest::newRow("no samples") << QStringList {"--check-clock", "--samples", "0"}
                                    << QByteArray("invalid number of samples '0' (1 to 64)");
        QTest::newRow("samples not a number") << QStringList {"--check-clock", "--samples", "four"}
                                              << QByteArray("invalid number of samples 'four' (1 to 64)");
        QTest::newRow("negative tolerance") << QStringList {"--check-clock", "--tolerance", "-1"}
                                            << QByteArray("invalid tolerance '-1' (milliseconds, 0 or more)");
        QTest::newRow("missing value") << QStringList {"--check-clock", "--tolerance"}
                                       << QByteArray("option '--tolerance' requires an argument");
        QTest::newRow("port out of range") << QStringList {"--check-clock",
            "host:70000"} << QByteArray("invalid server 'host:70000' (SERVER or SERVER:PORT)");
        QTest::newRow("no port after the colon") << QStringList {"--check-clock", "127.0.0.1:"}
                                                 << QByteArray("invalid server '127.0.0.1:' (SERVER or SERVER:PORT)");
        QTest::newRow("two actions") << QStringList {"--check-data", "--check-clock"}
                                     << QByteArray("options '--check-data' and '--check-clock' cannot be used together");
        QTest::newRow("two servers") << QStringList {"--check-clock", "a", "b"}
                                     << QByteArray("extra operand 'b'");
        QTest::newRow("unknown option")
            << QStringList {"--check-clock", "--set"} << QByteArray("unrecognized option '--set'");
    }
    void refusesBadUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, mistake);
        const Run run = program(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.errors, "sparvane: " + mistake + "\nTry 'sparvane --help' for more information.\n");
    }
};

QTEST_GUILESS_MAIN(ClockCheckTest)
#include "clockchecktest.moc"
