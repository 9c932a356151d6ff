#include "chrony_server.h"
#include "core_test_environment.h"
#include "large_step_rows.h"
#include "ntp_client.h"
#include "program_run.h"
#include "receive_time.h"
#include "scripted_ntp_server.h"
#include "server_etiquette.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

using Server = ScriptedNtpServer;

constexpr qint64 Ms = 1'000'000;
// The client's clock in the scripted exchanges: 2026-12-13 01:00:00 UTC, standing still unless a
// server's answer moves it.
constexpr qint64 ClientNow = 1'797'123'600'000 * Ms;

// The client with its log as the main window's list would show it.
struct Exchange
{
    explicit Exchange(quint16 port, int samples = 1, int intervalMs = 20, int timeoutMs = 300)
    {
        client.setServerPort(port);
        client.setSampleCount(samples);
        client.setSampleIntervalMs(intervalMs);
        client.setReplyTimeoutMs(timeoutMs);
        // The queries of an exchange are as far apart as the case says; the cases of NIST's 4 s set it back.
        serverEtiquette().setMinimumSpacingMs(0);
        QObject::connect(&client, &NtpClient::logCleared, &client, [this] { log.clear(); });
        QObject::connect(&client, &NtpClient::lineLogged, &client, [this](const QString &line) {
            log << line;
            if (!line.startsWith(QLatin1Char(' ')) && log.size() > 2)
                ended = true;
        });
    }
    NtpClient client;
    QStringList log;
    bool ended = false; // the exchange's last line has been logged
};

QStringList opening(quint16 port)
{
    return {QStringLiteral("target: 127.0.0.1"), QStringLiteral("opening connection"),
        QStringLiteral("   asking 127.0.0.1, port %1").arg(port)};
}

const QStringList Succeeded {
    QStringLiteral("      calling SetSystemTime"), QStringLiteral("clock synchronized successfully.")};
const QString NotSynchronised = QStringLiteral("No valid time received. Clock not synchronised");
// One valid reply never moves the clock.
const QStringList OnOneReply {
    QStringLiteral("   only 1 valid reply: the clock is stepped only when at least 2 replies agree"),
    QStringLiteral("Too few replies. Clock not synchronised")};

// A reply to the request that puts the server the given offset ahead of a client clock that stood
// still while the request travelled.
QByteArray answer(const QByteArray &request, qint64 offsetNs, const Server::Reply &fields = {})
{
    Server::Reply r = fields;
    r.receiveNs = r.transmitNs = ClientNow + offsetNs;
    return Server::reply(request, r);
}

// The kinds of datagram a scripted server sends, for the tables.
enum class Datagram { Good, Forged, Short, Huge, Unsynchronised, Rate, Deny, Restricted };

QByteArray datagram(Datagram kind, const QByteArray &request)
{
    const auto kiss = [&request](const char *code) {
        Server::Reply r;
        r.stratum = 0;
        r.referenceId = code;
        return answer(request, 0, r);
    };
    switch (kind) {
    case Datagram::Good:
        return answer(request, 500 * Ms);
    case Datagram::Forged: {
        Server::Reply r;
        r.originChange = 0x1234;
        return answer(request, -9000 * Ms, r);
    }
    case Datagram::Short:
        return QByteArray(3, '\x01');
    case Datagram::Huge:
        return QByteArray(60 * 1024, '\x55'); // near the most a datagram can carry
    case Datagram::Unsynchronised: {
        Server::Reply r;
        r.leap = 3;
        return answer(request, 500 * Ms, r);
    }
    case Datagram::Rate:
        return kiss("RATE");
    case Datagram::Deny:
        return kiss("DENY");
    case Datagram::Restricted:
        return kiss("RSTR");
    }
    return {};
}

Server::Answer sending(const QList<Datagram> &kinds)
{
    return [kinds](const QByteArray &request) {
        QList<QByteArray> datagrams;
        for (const Datagram kind : kinds)
            datagrams << datagram(kind, request);
        return datagrams;
    };
}

} // namespace

Q_DECLARE_METATYPE(Datagram)
Q_DECLARE_METATYPE(QList<Datagram>)
Q_DECLARE_METATYPE(QList<qint64>)

class NtpClientTest : public QObject
{
    Q_OBJECT
private slots:
    void stepsTheClockByChronysTime()
    {
        CoreTestEnvironment env;
        env.useSystemClock();
        ChronyServer chrony;
        if (ChronyServer::program().isEmpty())
            QFAIL("chronyd is not installed (Debian package chrony)");
        QVERIFY2(chrony.start(), qPrintable(chrony.error()));
        // A loaded machine (the suite runs two at a time) can hold chronyd's answer back for a while:
        // the reply time limit leaves room for that, so that every reply is counted.
        Exchange x(chrony.port(), 2, 50, 5000);
        QSignalSpy success(&x.client, &NtpClient::successLogged);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY_WITH_TIMEOUT(x.ended, 20'000);
        QCOMPARE(x.log.mid(0, 3), opening(chrony.port()));
        const QRegularExpression measured(QStringLiteral(R"(^offset [+-]\d+\.\d ms, delay \d+\.\d ms)"));
        const QRegularExpression reply(QStringLiteral(R"(^      reply (\d): (.*), stratum 8$)"));
        for (int i = 0; i < 2; ++i) {
            const QRegularExpressionMatch line = reply.match(x.log.value(3 + i));
            QVERIFY2(
                line.hasMatch() && line.captured(1) == QString::number(i + 1), qPrintable(x.log.join('\n')));
            QVERIFY(measured.match(line.captured(2)).hasMatch());
        }
        QCOMPARE(x.log.value(5), QStringLiteral("   sockets closed"));
        const QRegularExpression best(
            QStringLiteral(R"(^   best: reply \d of 2, offset [+-]\d+\.\d ms, delay (\d+\.\d) ms$)"));
        const QRegularExpressionMatch bestLine = best.match(x.log.value(6));
        QVERIFY2(bestLine.hasMatch(), qPrintable(x.log.value(6)));
        QCOMPARE(x.log.mid(7), Succeeded);
        QCOMPARE(success.count(), 1);
        // chronyd serves the very clock the client reads, so the true offset is zero, and a measured
        // one is off by at most half the round trip (the printed delay is rounded to 0.1 ms).
        QVERIFY(env.host().clockSteppedByNsecs);
        const double steppedMs = double(*env.host().clockSteppedByNsecs) / Ms;
        const double bestDelayMs = bestLine.captured(1).toDouble() + 0.05;
        QVERIFY2(std::abs(steppedMs) <= bestDelayMs / 2,
            qPrintable(QStringLiteral("stepped by %1 ms, delay %2 ms").arg(steppedMs).arg(bestDelayMs)));
    }

    void measuresAClockThatIs372MsBehind()
    {
        if (ChronyServer::program().isEmpty())
            QFAIL("chronyd is not installed (Debian package chrony)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty(),
            "faketime is not installed (Debian package faketime)");
        ChronyServer chrony;
        QVERIFY2(chrony.start(), qPrintable(chrony.error()));

        // The program's clock runs 372.1 ms behind; chronyd's is true.
        const ProgramRun run = runProgram(QStringLiteral(SYNC_ONCE),
            {QStringLiteral("ntp"), QStringLiteral("127.0.0.1"), QString::number(chrony.port()),
                QStringLiteral("5"), QStringLiteral("50")},
            QProcessEnvironment::systemEnvironment(), QStringLiteral("-0.3721"));
        const QByteArray shown = run.out + run.errors;

        const QList<QByteArray> words = run.out.simplified().split(' ');
        QVERIFY2(words.size() == 2 && words[0] == "STEPPED", shown.constData());
        const qint64 stepped = words[1].toLongLong();
        QVERIFY2(std::abs(stepped - 372'100'000) < 1 * Ms, shown.constData());
    }

    // Each reply is logged as it comes; one valid reply alone sets nothing, two that agree step.
    void logsEachReplyAndTheOutcome_data()
    {
        QTest::addColumn<QList<Datagram>>("datagrams"); // sent for each query
        QTest::addColumn<int>("queries");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("stepped");
        const QString good = QStringLiteral("      reply 1: offset +500.0 ms, delay 0.0 ms, stratum 2");
        const QString good2 = QStringLiteral("      reply 2: offset +500.0 ms, delay 0.0 ms, stratum 2");
        const QStringList onOne = QStringList {QStringLiteral("   sockets closed"),
                                      QStringLiteral("   best: reply 1 of 1, offset +500.0 ms, delay 0.0 ms")}
            + OnOneReply;
        const QStringList setsTheClock
            = QStringList {QStringLiteral("   sockets closed"),
                  QStringLiteral("   best: reply 1 of 2, offset +500.0 ms, delay 0.0 ms")}
            + Succeeded;
        const QString forged = QStringLiteral("      reply refused: its origin time is not the time this "
                                              "query was sent (a stale or forged reply)");
        const QString shortOne
            = QStringLiteral("      reply refused: 3 bytes, where an NTP reply has at least 48");
        QTest::newRow("one good reply") << QList {Datagram::Good} << 1 << QStringList {good} + onOne << false;
        QTest::newRow("two good replies")
            << QList {Datagram::Good} << 2 << QStringList {good, good2} + setsTheClock << true;
        QTest::newRow("forged, then good")
            << QList {Datagram::Forged, Datagram::Good} << 1 << QStringList {forged, good} + onOne << false;
        QTest::newRow("forged only") << QList {Datagram::Forged} << 1
                                     << QStringList {forged,
                                            QStringLiteral("      reply 1: none within 0.3 s"),
                                            QStringLiteral("   sockets closed"), NotSynchronised}
                                     << false;
        QTest::newRow("junk, then good")
            << QList {Datagram::Short, Datagram::Huge, Datagram::Good} << 1
            << QStringList {shortOne,
                   QStringLiteral("      reply refused: mode 5, where a server's reply has mode 4"), good}
                + onOne
            << false;
        QTest::newRow("unsynchronised")
            << QList {Datagram::Unsynchronised} << 1
            << QStringList {QStringLiteral("      reply refused: leap indicator 3: the server's clock is not "
                                           "synchronised"),
                   QStringLiteral("   sockets closed"), NotSynchronised}
            << false;
        QList<Datagram> flood(100, Datagram::Short);
        QTest::newRow("a flood, then good") << (flood << Datagram::Good) << 1
                                            << QStringList(8, shortOne)
                + QStringList {good, QStringLiteral("   92 more replies refused")} + onOne
                                            << false;
    }
    void logsEachReplyAndTheOutcome()
    {
        QFETCH(QList<Datagram>, datagrams);
        QFETCH(int, queries);
        QFETCH(QStringList, lines);
        QFETCH(bool, stepped);
        CoreTestEnvironment env;
        Server server({sending(datagrams)});
        Exchange x(server.port(), queries);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log, opening(server.port()) + lines);
        QCOMPARE(
            env.host().calls, stepped ? QStringList {QStringLiteral("stepclock 500000000")} : QStringList());
    }

    void stepsByTheReplyWithTheShortestRoundTrip()
    {
        CoreTestEnvironment env;
        qint64 now = ClientNow;
        // Each reply takes its own time back, and the server's clock is each time a little different.
        struct Trip
        {
            qint64 roundTripNs;
            qint64 offsetNs;
        };
        const QList<Trip> trips {{9 * Ms, 371 * Ms}, {3 * Ms, 372'100'001}, {6 * Ms, 373 * Ms}};
        QList<Server::Answer> answers;
        for (const Trip &trip : trips)
            answers << [&now, trip](const QByteArray &request) {
                const qint64 sent = now;
                now += trip.roundTripNs;
                Server::Reply r;
                r.receiveNs = sent + trip.roundTripNs / 2 + trip.offsetNs;
                r.transmitNs = r.receiveNs;
                return QList {Server::reply(request, r)};
            };
        Server server(answers);
        Exchange x(server.port(), 3);
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log,
            (opening(server.port())
                + QStringList {QStringLiteral("      reply 1: offset +371.0 ms, delay 9.0 ms, stratum 2"),
                    QStringLiteral("      reply 2: offset +372.1 ms, delay 3.0 ms, stratum 2"),
                    QStringLiteral("      reply 3: offset +373.0 ms, delay 6.0 ms, stratum 2"),
                    QStringLiteral("   sockets closed"),
                    QStringLiteral("   best: reply 2 of 3, offset +372.1 ms, delay 3.0 ms")}
                + Succeeded));
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("stepclock 372100001")});
    }

    void backsOffWhenTheServerSaysSo_data()
    {
        QTest::addColumn<Datagram>("kiss");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("afterwards");
        const QString never = QStringLiteral(": it is not asked again for 24 hours");
        // The spacing of the case, 20 ms, doubled.
        QTest::newRow("RATE") << Datagram::Rate << "kiss-o'-death RATE: the server asks for fewer queries"
                              << "   kiss-o'-death RATE: from now on it is asked at most once every 0.04 s";
        QTest::newRow("DENY") << Datagram::Deny << "kiss-o'-death DENY: the server refuses this client"
                              << "   kiss-o'-death DENY" + never;
        QTest::newRow("RSTR") << Datagram::Restricted
                              << "kiss-o'-death RSTR: the server restricts this client"
                              << "   kiss-o'-death RSTR" + never;
    }
    void backsOffWhenTheServerSaysSo()
    {
        QFETCH(Datagram, kiss);
        QFETCH(QString, reason);
        QFETCH(QString, afterwards);
        CoreTestEnvironment env;
        Server server({sending({Datagram::Good}), sending({kiss})});
        Exchange x(server.port(), 4, 20);
        serverEtiquette().setMinimumSpacingMs(20);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log.mid(3),
            (QStringList {QStringLiteral("      reply 1: offset +500.0 ms, delay 0.0 ms, stratum 2"),
                 QStringLiteral("      reply refused: ") + reason,
                 QStringLiteral("   the server asks to back off: no more queries to it now"), afterwards,
                 QStringLiteral("   sockets closed"),
                 QStringLiteral("   best: reply 1 of 2, offset +500.0 ms, delay 0.0 ms")}
                + OnOneReply));
        QVERIFY(env.host().calls.isEmpty());
        // Two more queries would have gone out by now.
        QTest::qWait(60);
        QCOMPARE(server.requests(), 2);
    }

    // A RATE that comes after its query was given up still slows the client down.
    void heedsARateThatComesLate()
    {
        CoreTestEnvironment env;
        QByteArray first;
        Server server({[&first](const QByteArray &request) {
                           first = request; // no answer in time
                           return QList<QByteArray> {};
                       },
            [&first](const QByteArray &) { return QList {datagram(Datagram::Rate, first)}; }});
        Exchange x(server.port(), 4, 40, 20);
        serverEtiquette().setMinimumSpacingMs(40);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QVERIFY2(x.log.contains(QStringLiteral(
                     "   kiss-o'-death RATE: from now on it is asked at most once every 0.08 s")),
            qPrintable(x.log.join('\n')));
        QCOMPARE(serverEtiquette().spacingMs(QStringLiteral("127.0.0.1:%1").arg(server.port())), 80);
        QTest::qWait(100);
        QCOMPARE(server.requests(), 2);
    }

    // The transmit field carries nothing of the PC clock, and differs from query to query.
    void sendsARandomTransmitStamp()
    {
        CoreTestEnvironment env;
        QList<quint64> stamps;
        Server server({[&stamps](const QByteArray &request) {
            stamps << qFromBigEndian<quint64>(request.constData() + 40);
            return QList {answer(request, 500 * Ms)};
        }});
        Exchange x(server.port(), 3);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(stamps.size(), 3);
        const quint64 clockStamp = NtpPacket::timestampFromUnixNs(ClientNow);
        for (const quint64 stamp : stamps)
            QVERIFY((stamp >> 32) != (clockStamp >> 32));
        QVERIFY(stamps.at(0) != stamps.at(1) && stamps.at(1) != stamps.at(2) && stamps.at(0) != stamps.at(2));
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("stepclock 500000000")});
    }

    // A step waits for the operator's Yes; meanwhile the clock is changed (another sync, a time
    // service, a person). The step measured before must not be added on top.
    void refusesAStepMeasuredBeforeTheClockWasChanged_data()
    {
        QTest::addColumn<qint64>("passesMs"); // time that passes while the question is open
        QTest::addColumn<qint64>("changedMs"); // how far the clock is set meanwhile
        QTest::addColumn<bool>("stepped");
        QTest::newRow("30 s pass") << qint64(30'000) << qint64(0) << true;
        QTest::newRow("set 1 h ahead") << qint64(30'000) << qint64(3'600'000) << false;
        QTest::newRow("set 10 ms back") << qint64(0) << qint64(-10) << false;
        QTest::newRow("set 3 ms ahead") << qint64(0) << qint64(3) << true;
    }
    void refusesAStepMeasuredBeforeTheClockWasChanged()
    {
        QFETCH(qint64, passesMs);
        QFETCH(qint64, changedMs);
        QFETCH(bool, stepped);
        CoreTestEnvironment env(QDateTime::fromMSecsSinceEpoch(ClientNow / Ms, Qt::UTC));
        env.host().operatorSays.reset();
        Server server({[](const QByteArray &request) { return QList {answer(request, 3'600'500 * Ms)}; }});
        Exchange x(server.port(), 2);

        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!env.host().questions.isEmpty());
        env.clock().advance(passesMs);
        env.clock().set(env.clock().now().addMSecs(changedMs));
        QVERIFY(env.host().answerOperator(true));

        QTRY_VERIFY(x.ended);
        if (stepped) {
            QCOMPARE(x.log.mid(x.log.size() - 2), Succeeded);
            QCOMPARE(env.host().calls, (QStringList {"ask", "stepclock 3600500000000"}));
        } else {
            QCOMPARE(x.log.mid(x.log.size() - 2),
                (QStringList {QStringLiteral("   the clock was changed while waiting; measure again"),
                    QStringLiteral("Step refused. Clock not synchronized")}));
            QCOMPARE(env.host().calls, QStringList {"ask"});
        }
    }

    void setsNothingWhenTheOnlyReplyIsAKissOfDeath()
    {
        CoreTestEnvironment env;
        Server server({sending({Datagram::Rate})});
        Exchange x(server.port(), 4, 20);
        serverEtiquette().setMinimumSpacingMs(ServerEtiquette::MinimumSpacingMs);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log.mid(4),
            (QStringList {QStringLiteral("   the server asks to back off: no more queries to it now"),
                QStringLiteral("   kiss-o'-death RATE: from now on it is asked at most once every 8 s"),
                QStringLiteral("   sockets closed"), NotSynchronised}));
        QVERIFY(env.host().calls.isEmpty());
    }

    void reportsAClockThatWasNotSet()
    {
        CoreTestEnvironment env;
        env.host().clockSetterSucceeds = false;
        Server server({sending({Datagram::Good})});
        Exchange x(server.port(), 2);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);
        QSignalSpy success(&x.client, &NtpClient::successLogged);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log.mid(x.log.size() - 3),
            (QStringList {QStringLiteral("      calling SetSystemTime"),
                QStringLiteral("      clock not set: not permitted"),
                QStringLiteral("SetSystemTime failed. Clock not synchronized")}));
        QCOMPARE(success.count(), 0);
    }

    void showsTheFirstReplyAtOnceAndStartsOverSilently()
    {
        CoreTestEnvironment env;
        Server server({sending({Datagram::Good})});
        Exchange x(server.port(), 2, 60'000);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));
        // The first reply is in the log while the second query still waits its turn.
        QTRY_COMPARE(x.log.size(), 4);
        QCOMPARE(x.log.at(3), QStringLiteral("      reply 1: offset +500.0 ms, delay 0.0 ms, stratum 2"));

        x.client.setSampleIntervalMs(20);
        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log.size(), 9);
        QCOMPARE(x.log.mid(0, 5),
            (opening(server.port())
                + QStringList {QStringLiteral("      reply 1: offset +500.0 ms, delay 0.0 ms, stratum 2"),
                    QStringLiteral("      reply 2: offset +500.0 ms, delay 0.0 ms, stratum 2")}));
        QCOMPARE(server.requests(), 3);
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("stepclock 500000000")});
    }

    // A server an hour off made the client step the clock by an hour without a word.
    void stepsFarOnlyWithTheOperatorsYes_data()
    {
        addLargeStepRows(
            QStringLiteral("   the server is 1 h 0 min 0.5 s ahead of the PC clock: more than 1000 s"),
            Succeeded, QStringLiteral("stepclock 3600500000000"));
    }
    void stepsFarOnlyWithTheOperatorsYes()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, yes);
        QFETCH(QStringList, ending);
        QFETCH(QStringList, calls);
        CoreTestEnvironment env;
        env.host().operatorSays = yes;
        Server server({[](const QByteArray &request) { return QList {answer(request, 3'600'500 * Ms)}; }});
        Exchange x(server.port(), 2);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(
            QStringLiteral("127.0.0.1"), automatic ? SyncTrigger::Automatic : SyncTrigger::Operator);

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log.mid(5, 2),
            (QStringList {QStringLiteral("   sockets closed"),
                QStringLiteral("   best: reply 1 of 2, offset +3600500.0 ms, delay 0.0 ms")}));
        QCOMPARE(x.log.mid(7), ending);
        QCOMPARE(env.host().calls, calls);
        if (!automatic)
            QVERIFY(env.host().questions.value(0).contains(QLatin1String("2026-12-13 02:00:00 UTC")));
    }

    // Four replies with offsets of 0, +5 s, -3 s and +60 s made the client step -3 s without a remark.
    void setsNothingWhenTheRepliesDisagree_data()
    {
        QTest::addColumn<QList<qint64>>("offsetsMs");
        QTest::addColumn<QString>("spread");
        QTest::newRow("0, +5 s, -3 s, +60 s") << QList<qint64> {0, 5000, -3000, 60'000}
                                              << "   the replies disagree: offsets from -3000.0 to +60000.0 "
                                                 "ms, a spread of 63000.0 ms, more than "
                                                 "their round trips and a 10 ms margin allow";
        QTest::newRow("11 ms apart")
            << QList<qint64> {500, 511}
            << "   the replies disagree: offsets from +500.0 to +511.0 ms, a spread of "
               "11.0 ms, more than their round trips and a 10 ms margin allow";
        QTest::newRow("10 ms apart, within the margin") << QList<qint64> {500, 510} << QString();
    }
    void setsNothingWhenTheRepliesDisagree()
    {
        QFETCH(QList<qint64>, offsetsMs);
        QFETCH(QString, spread);
        CoreTestEnvironment env;
        QList<Server::Answer> answers;
        for (const qint64 offset : offsetsMs)
            answers << [offset](const QByteArray &request) { return QList {answer(request, offset * Ms)}; };
        Server server(answers);
        Exchange x(server.port(), int(offsetsMs.size()));
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        const qsizetype closed = x.log.indexOf(QStringLiteral("   sockets closed"));
        QVERIFY2(closed > 0, qPrintable(x.log.join('\n')));
        if (spread.isEmpty()) {
            QCOMPARE(x.log.mid(x.log.size() - 2), Succeeded);
            return;
        }
        QCOMPARE(x.log.mid(closed + 1), (QStringList {spread, NotSynchronised}));
        QVERIFY(env.host().calls.isEmpty());
    }

    // Pressing "Synchronize Time" twice 300 ms apart sent two queries 293 ms apart.
    void asksOneServerAtMostOnceEvery4SecondsAcrossExchanges()
    {
        CoreTestEnvironment env;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        Server server({[&](const QByteArray &request) {
            arrivals << clock.elapsed();
            return QList {answer(request, 500 * Ms)};
        }});
        Exchange x(server.port());
        serverEtiquette().setMinimumSpacingMs(ServerEtiquette::MinimumSpacingMs);
        NtpClient other; // the monitor's, or the automatic sync's
        other.setServerPort(server.port());
        other.setSampleCount(1);
        const qint64 now = ClientNow;
        env.useNanosecondClock(now);

        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(x.ended);
        x.ended = false;
        QTest::qWait(300);
        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.size(), 2, 6000);
        QVERIFY2(arrivals.at(1) - arrivals.at(0) >= 3990,
            qPrintable(QString::number(arrivals.at(1) - arrivals.at(0))));
        const QRegularExpression waited(
            QStringLiteral(R"(^   waiting 3\.\d s: this server is asked at most once every 4 s$)"));
        QVERIFY2(x.log.indexOf(waited) == 3, qPrintable(x.log.join('\n')));
        QTRY_VERIFY(x.ended);

        other.start(QStringLiteral("127.0.0.1"));
        QTest::qWait(1000);
        QCOMPARE(arrivals.size(), 2); // it waits its turn too
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.size(), 3, 5000);
        QVERIFY(arrivals.at(2) - arrivals.at(1) >= 3990);
    }

    void asksAServerThatRefusedThisClientNeverAgain_data()
    {
        QTest::addColumn<Datagram>("kiss");
        QTest::addColumn<QString>("reason");
        QTest::newRow("DENY") << Datagram::Deny << "kiss-o'-death DENY: the server refuses this client";
        QTest::newRow("RSTR") << Datagram::Restricted
                              << "kiss-o'-death RSTR: the server restricts this client";
    }
    void asksAServerThatRefusedThisClientNeverAgain()
    {
        QFETCH(Datagram, kiss);
        QFETCH(QString, reason);
        CoreTestEnvironment env;
        Server server({sending({kiss})});
        Exchange x(server.port());
        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(x.ended);
        const QString until = env.clock().now().toUTC().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm"));

        for (int attempt = 0; attempt < 2; ++attempt) {
            x.ended = false;
            x.client.start(QStringLiteral("127.0.0.1"));
            QTRY_VERIFY(x.ended);
            QCOMPARE(x.log,
                (QStringList {QStringLiteral("target: 127.0.0.1"), QStringLiteral("opening connection"),
                    QStringLiteral("   not asking 127.0.0.1: it refused this client earlier (%1); it is not "
                                   "asked again before %2 UTC")
                        .arg(reason, until),
                    NotSynchronised}));
        }
        QCOMPARE(server.requests(), 1);
    }

    // With the UI thread busy, the reply waited in the socket and its arrival was read late, which
    // made the round trip look longer and the offset worse.
    void timesTheReplyByTheKernelsStamp()
    {
        CoreTestEnvironment env;
        env.useSystemClock();
        // The server runs on a thread of its own, so it answers while this one is busy.
        QThread serverThread;
        serverThread.start();
        QObject onServerThread;
        onServerThread.moveToThread(&serverThread);
        Server *server = nullptr;
        QMetaObject::invokeMethod(
            &onServerThread,
            [&server] {
                server = new Server({[](const QByteArray &request) {
                    Server::Reply r;
                    r.receiveNs = r.transmitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                                                     .count();
                    return QList {Server::reply(request, r)};
                }});
            },
            Qt::BlockingQueuedConnection);
        const quint16 port = server->port();
        // The kernel turns stamping on for everybody a moment after the first socket asks for it (a
        // running chronyd has long done so): this socket asks before the measurement.
        QUdpSocket early;
        QVERIFY(early.bind(QHostAddress::LocalHost, 0));
        QVERIFY(ReceiveTime::enable(early.socketDescriptor()));
        QTest::qWait(100);
        NtpClient client; // on the system clock, as the program is
        client.setServerPort(port);
        client.setSampleCount(1);
        QStringList log;
        connect(&client, &NtpClient::lineLogged, this, [&log](const QString &line) {
            log << line;
            // The query has just gone out: the thread is busy for 250 ms, and the reply waits.
            if (line.startsWith(QLatin1String("   asking")))
                QTimer::singleShot(0, [] {
                    QElapsedTimer busy;
                    busy.start();
                    while (busy.elapsed() < 250) { }
                });
        });

        client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(log.size() > 4 && !log.last().startsWith(QLatin1Char(' ')));
        QMetaObject::invokeMethod(
            &onServerThread, [server] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
        const QRegularExpression best(
            QStringLiteral(R"(^   best: reply 1 of 1, offset [+-][\d.]+ ms, delay ([\d.]+) ms$)"));
        const QString line = log.value(log.indexOf(QStringLiteral("   sockets closed")) + 1);
        const QRegularExpressionMatch match = best.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(log.join('\n')));
        // On loopback the round trip takes microseconds; a machine short of processor time may still
        // stamp the reply late (the kernel stamps it when it gets round to delivering it), but never
        // by the whole time the thread was busy.
        QVERIFY2(match.captured(1).toDouble() < 125.0, qPrintable(line));
    }

    void reportsAServerThatIsNotThere()
    {
        CoreTestEnvironment env;
        quint16 closedPort = 0;
        {
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            closedPort = probe.localPort();
        }
        Exchange x(closedPort, 2, 100);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_VERIFY(x.ended);
        QCOMPARE(x.log.mid(3),
            (QStringList {QStringLiteral("      reply 1: none within 0.1 s"),
                QStringLiteral("      reply 2: none within 0.3 s"), QStringLiteral("   sockets closed"),
                NotSynchronised}));
        QVERIFY(env.host().calls.isEmpty());
    }
};

QTEST_MAIN(NtpClientTest)
#include "ntpclienttest.moc"
