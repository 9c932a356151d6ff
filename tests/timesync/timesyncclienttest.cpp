#include "core_test_environment.h"
#include "large_step_rows.h"
#include "scripted_time_server.h"
#include "server_etiquette.h"
#include "time_server_connection.h"
#include "time_sync_client.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

using Server = ScriptedTimeServer;

const QByteArray Y2K = QByteArray::fromHex("BC17C200");
// A PC clock 30 s past the Y2K reply: the exchange sets the clock without asking anybody.
const QDateTime NearY2K(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC);
const QString NtpHint
    = QStringLiteral("hint: this server may not offer the Time protocol; try \"Precise (NTP)\"");

QString dataLine(int count)
{
    return QStringLiteral("      data received:     (%1 bytes)").arg(count);
}

// The client with its log as the main window's list would show it.
struct Exchange
{
    explicit Exchange(quint16 port, int timeLimitMs = TimeServerConnection::DefaultTimeLimitMs)
    {
        client.setServerPort(port);
        client.connection()->setTimeLimit(timeLimitMs);
        QObject::connect(&client, &TimeSyncClient::logCleared, &client, [this] { log.clear(); });
        QObject::connect(
            &client, &TimeSyncClient::lineLogged, &client, [this](const QString &line) { log << line; });
    }

    TimeSyncClient client;
    QStringList log;
};

} // namespace

class TimeSyncClientTest : public QObject
{
    Q_OBJECT
private slots:
    void setsTheClockFromAFourByteReply()
    {
        CoreTestEnvironment env(NearY2K);
        Server server({{Server::send(Y2K), Server::close()}});
        Exchange x(server.port());
        QSignalSpy success(&x.client, &TimeSyncClient::successLogged);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_COMPARE(x.log.size(), 8);
        QCOMPARE(x.log,
            (QStringList {QStringLiteral("target: 127.0.0.1"), QStringLiteral("opening connection"),
                QStringLiteral("   winsock connection made"), dataLine(4),
                QStringLiteral("   closing connection"), QStringLiteral("   sockets closed"),
                QStringLiteral("      calling SetSystemTime"),
                QStringLiteral("clock synchronized successfully.")}));
        QCOMPARE(success.count(), 1);
        QVERIFY(env.host().clockSetTo);
        // The middle of the second the server named: it sent its time at any moment of it.
        QCOMPARE(*env.host().clockSetTo, (SystemTime {2000, 1, 0, 1, 0, 0, 0, 500}));
        QCOMPARE(x.client.connection()->state(), TimeServerConnection::State::Closed);
    }

    void logsEachArrivalAndTheOutcome_data()
    {
        QTest::addColumn<Server::Script>("script");
        QTest::addColumn<QStringList>("arrivals");
        QTest::addColumn<QStringList>("outcome");
        QTest::addColumn<QStringList>("calls");
        const QStringList invalid {QStringLiteral("Time passed not valid. Clock not synchronised")};
        const QStringList success {QStringLiteral("      calling SetSystemTime"),
            QStringLiteral("clock synchronized successfully.")};
        QTest::newRow("3 + 1") << Server::Script {Server::send(Y2K.left(3)), Server::hold(),
            Server::send(Y2K.right(1)), Server::close()}
                               << QStringList {dataLine(3), dataLine(1)} << success
                               << QStringList {QStringLiteral("settime 2000-01-01T00:00:00")};
        QTest::newRow("last byte 32")
            << Server::Script {Server::send(QByteArray::fromHex("BC17C220")), Server::close()}
            << QStringList {dataLine(4)} << success
            << QStringList {QStringLiteral("settime 2000-01-01T00:00:32")};
        QTest::newRow("next era") << Server::Script {Server::send(QByteArray::fromHex("00000001")), Server::close()}
                                  << QStringList {dataLine(4)} << success
                                  << QStringList {QStringLiteral("settime 2036-02-07T06:28:17")};
        // What a server with no clock of its own sends; read as counts they would name 2036.
        for (const char *noTime : {"00000000", "FFFFFFFF"}) {
            const QByteArray bytes = QByteArray::fromHex(noTime);
            QTest::addRow("%s", noTime)
                << Server::Script {Server::send(bytes), Server::close()} << QStringList {dataLine(4)}
                << QStringList {QStringLiteral("   the server sent %1, which is no time: a server whose own "
                                               "clock is not set answers so")
                                    .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())),
                       invalid.at(0)}
                << QStringList();
        }
        QTest::newRow("none") << Server::Script {Server::close()} << QStringList() << invalid
                              << QStringList();
        QTest::newRow("three") << Server::Script {Server::send(Y2K.left(3)), Server::close()}
                               << QStringList {dataLine(3)} << invalid << QStringList();
        QTest::newRow("five, last 32") << Server::Script {Server::send(Y2K + ' '), Server::close()}
                                       << QStringList {dataLine(5)} << invalid << QStringList();
        QTest::newRow("4 + 1") << Server::Script {Server::send(Y2K), Server::hold(), Server::send("\x01"),
            Server::close()} << QStringList {dataLine(4), dataLine(1)}
                               << invalid << QStringList();
    }
    void logsEachArrivalAndTheOutcome()
    {
        QFETCH(Server::Script, script);
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, outcome);
        QFETCH(QStringList, calls);
        // Just before the time the server sends, so that no question is asked.
        const QDateTime sent = QDateTime::fromString(calls.value(0).mid(8), Qt::ISODate);
        CoreTestEnvironment env(
            sent.isValid() ? QDateTime(sent.date(), sent.time(), Qt::UTC).addSecs(-10) : NearY2K);
        Server server({script});
        Exchange x(server.port());
        // A held server goes on once the client has logged what came so far.
        connect(&x.client, &TimeSyncClient::lineLogged, &server, [&server](const QString &line) {
            if (line.startsWith(QStringLiteral("      data received:")))
                server.resume();
        });

        x.client.start(QStringLiteral("127.0.0.1"));

        const QStringList expected
            = QStringList {QStringLiteral("target: 127.0.0.1"), QStringLiteral("opening connection"),
                  QStringLiteral("   winsock connection made")}
            + arrivals
            + QStringList {QStringLiteral("   closing connection"), QStringLiteral("   sockets closed")}
            + outcome;
        QTRY_COMPARE(x.log.size(), expected.size());
        QCOMPARE(x.log, expected);
        QCOMPARE(env.host().calls, calls);
    }

    void reportsAFailingClockSetterAndWhy()
    {
        CoreTestEnvironment env(NearY2K);
        env.host().clockSetterSucceeds = false;
        env.host().clockRefusal = QStringLiteral("the system keeps its own time");
        Server server({{Server::send(Y2K), Server::close()}});
        Exchange x(server.port());
        QSignalSpy success(&x.client, &TimeSyncClient::successLogged);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_COMPARE(x.log.size(), 10);
        QCOMPARE(x.log.mid(6),
            (QStringList {QStringLiteral("      calling SetSystemTime"),
                QStringLiteral("      clock not set: the system keeps its own time"),
                QStringLiteral("      the PC clock differs from the server by -29 s (whole seconds)"),
                QStringLiteral("SetSystemTime failed. Clock not synchronized")}));
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:00:00")});
        QCOMPARE(success.count(), 0);
    }

    void keepsAStreamingServersReplyBounded()
    {
        CoreTestEnvironment env;
        const QByteArray chunk(64 * 1024, '\x55');
        Server::Script script;
        for (int i = 0; i < 16; ++i)
            script << Server::send(chunk);
        script << Server::close();
        Server server({script});
        Exchange x(server.port());

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_COMPARE_WITH_TIMEOUT(x.log.value(x.log.size() - 1),
            QStringLiteral("Time passed not valid. Clock not synchronised"), 10'000);
        qint64 reported = 0;
        for (const QString &line : std::as_const(x.log)) {
            if (line.startsWith(QStringLiteral("      data received:")))
                reported += line.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
        }
        QCOMPARE(reported, 16 * chunk.size());
        QCOMPARE(x.client.serverReply(), chunk.left(TimeSyncClient::KeptReplyBytes));
        QVERIFY(env.host().calls.isEmpty());
    }

    void givesUpOnAServerThatNeverCloses()
    {
        CoreTestEnvironment env;
        Server server({{Server::send(Y2K)}});
        Exchange x(server.port(), 1000);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_COMPARE(x.log.value(3), dataLine(4));
        QCOMPARE(x.log.size(), 4); // waiting for the server to close
        QTRY_COMPARE(x.log.size(), 7);
        // It answered on port 37, so no hint points to NTP.
        QCOMPARE(x.log.mid(4),
            (QStringList {QStringLiteral("   error received: Connection timed out"),
                QStringLiteral("   error received: 10060"), QStringLiteral("sockets closed")}));
        QCOMPARE(x.client.connection()->state(), TimeServerConnection::State::Closed);
        QVERIFY(env.host().calls.isEmpty());
    }

    void reportsConnectionFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("hint");
        // A refusal may mean the host no longer speaks the Time protocol: the log points to NTP.
        QTest::newRow("refused") << "127.0.0.1"
                                 << "Connection refused" << 10061 << QStringList {NtpHint};
        // A name no resolver accepts fails at once, so the test never waits on the network's DNS.
        QTest::newRow("unknown name") << "no such time server"
                                      << "Host not found" << 11001 << QStringList();
    }
    void reportsConnectionFailures()
    {
        QFETCH(QString, host);
        QFETCH(QString, description);
        QFETCH(int, number);
        QFETCH(QStringList, hint);
        CoreTestEnvironment env;
        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        Exchange x(freePort);

        x.client.start(host);

        QTRY_COMPARE_WITH_TIMEOUT(x.log.size(), 5 + hint.size(), 10'000);
        QCOMPARE(x.log,
            (QStringList {QStringLiteral("target: ") + host, QStringLiteral("opening connection"),
                 QStringLiteral("   error received: ") + description,
                 QStringLiteral("   error received: ") + QString::number(number),
                 QStringLiteral("sockets closed")}
                + hint));
        QCOMPARE(x.client.connection()->state(), TimeServerConnection::State::Closed);
        QVERIFY(env.host().calls.isEmpty());
    }

    // A time-out points to NTP only when the server sent nothing: one that sent data speaks on port 37.
    void hintsAtNtpOnlyAfterATimeOutWithoutData_data()
    {
        QTest::addColumn<Server::Script>("script");
        QTest::addColumn<QStringList>("ending");
        const QStringList timedOut {QStringLiteral("   error received: Connection timed out"),
            QStringLiteral("   error received: 10060"), QStringLiteral("sockets closed")};
        QTest::newRow("nothing sent") << Server::Script {} << timedOut + QStringList {NtpHint};
        QTest::newRow("two bytes sent")
            << Server::Script {Server::send(Y2K.left(2))} << QStringList {dataLine(2)} + timedOut;
    }
    void hintsAtNtpOnlyAfterATimeOutWithoutData()
    {
        QFETCH(Server::Script, script);
        QFETCH(QStringList, ending);
        CoreTestEnvironment env;
        Server server({script});
        Exchange x(server.port(), 300);

        x.client.start(QStringLiteral("127.0.0.1"));

        QTRY_COMPARE(x.log.size(), 3 + ending.size());
        QCOMPARE(x.log.mid(3), ending);
    }

    void restartDropsTheOldExchange()
    {
        CoreTestEnvironment env(NearY2K);
        // The second connection follows the first at once, as an unlimited server allows.
        serverEtiquette().setMinimumSpacingMs(0);
        // Both connections wait; the first, already dropped, then answers with a time of its own.
        Server server({{Server::hold(), Server::send(QByteArray::fromHex("E98AF870")), Server::close()},
            {Server::hold(), Server::send(Y2K), Server::close()}});
        Exchange x(server.port());

        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(x.log.value(2), QStringLiteral("   winsock connection made"));
        QTRY_COMPARE(server.held(), 1);
        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(server.held(), 2);
        server.resume();
        QTest::qWait(100); // time for the dropped connection's answer to arrive, were it still heard
        server.resume();

        QTRY_COMPARE(x.log.size(), 8);
        QCOMPARE(x.log.at(0), QStringLiteral("target: 127.0.0.1"));
        QCOMPARE(x.log.at(3), dataLine(4));
        QCOMPARE(x.log.at(7), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(server.accepted(), 2);
        QCOMPARE(x.client.serverReply(), Y2K);
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:00:00")});
    }

    // The server read its clock at some moment of the second it names, and at some moment between
    // the connection's request and the reply: the offset is taken from the middle of both, and a
    // clock within that uncertainty is left alone, since a step could as well make it worse.
    void readsTheReplyAsTheMiddleOfItsSecondAndOfTheExchange_data()
    {
        QTest::addColumn<QTime>("pcAtRequest"); // on 2000-01-01 or the day before; the server says 00:00:00
        QTest::addColumn<int>("exchangeMs"); // from the request to the reply
        QTest::addColumn<double>("offsetS");
        QTest::addColumn<double>("boundS");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("setTo"); // hh:mm:ss.zzz on 2000-01-01, or nothing
        const QString agrees = QStringLiteral("the clock agrees with the server to within a second; not changed");
        const QString set = QStringLiteral("clock synchronized successfully.");
        QTest::newRow("right, at the start of the second") << QTime(0, 0) << 0 << 0.5 << 0.5 << agrees << QString();
        QTest::newRow("right, at its end") << QTime(0, 0, 0, 999) << 0 << -0.499 << 0.5 << agrees << QString();
        QTest::newRow("0.6 s ahead") << QTime(0, 0, 1, 100) << 0 << -0.6 << 0.5 << set << "00:00:00.500";
        QTest::newRow("1.7 s behind") << QTime(23, 59, 58, 800) << 0 << 1.7 << 0.5 << set << "00:00:00.500";
        // The server read its clock 1 s after the request, half way to the reply 2 s after it.
        QTest::newRow("2 s exchange, right") << QTime(23, 59, 59) << 2000 << 0.5 << 1.5 << agrees << QString();
        QTest::newRow("2 s exchange, 9.5 s behind")
            << QTime(23, 59, 50) << 2000 << 9.5 << 1.5 << set << "00:00:01.500";
    }
    void readsTheReplyAsTheMiddleOfItsSecondAndOfTheExchange()
    {
        QFETCH(QTime, pcAtRequest);
        QFETCH(int, exchangeMs);
        QFETCH(double, offsetS);
        QFETCH(double, boundS);
        QFETCH(QString, lastLine);
        QFETCH(QString, setTo);
        const QDate day = pcAtRequest.hour() == 23 ? QDate(1999, 12, 31) : QDate(2000, 1, 1);
        CoreTestEnvironment env(QDateTime(day, pcAtRequest, Qt::UTC));
        Server server({{Server::hold(), Server::send(Y2K), Server::close()}});
        Exchange x(server.port());
        QSignalSpy measured(&x.client, &TimeSyncClient::offsetMeasured);

        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(server.held(), 1);
        env.clock().advance(exchangeMs);
        server.resume();

        QTRY_COMPARE(x.log.value(x.log.size() - 1), lastLine);
        QCOMPARE(measured.count(), 1);
        QCOMPARE(measured.at(0).at(0).value<std::int64_t>(), std::int64_t(qRound64(offsetS * 1e9)));
        QCOMPARE(measured.at(0).at(1).value<std::int64_t>(), std::int64_t(qRound64(boundS * 1e9)));
        if (setTo.isEmpty()) {
            QVERIFY(!env.host().clockSetTo);
            return;
        }
        QVERIFY(env.host().clockSetTo);
        const SystemTime &t = *env.host().clockSetTo;
        QCOMPARE(QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds), Qt::UTC),
            QDateTime(QDate(2000, 1, 1), QTime::fromString(setTo, QStringLiteral("hh:mm:ss.zzz")), Qt::UTC));
    }

    // Nobody watches the daily sync: one reply moves nothing. It asks again at the server's next
    // turn and steps only when both replies agree to within a second; the operator's own sync acts
    // on one.
    void stepsUnattendedOnlyOnTwoRepliesThatAgree_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("ending");
        QTest::addColumn<int>("connections");
        const QStringList set {QStringLiteral("      calling SetSystemTime"),
            QStringLiteral("clock synchronized successfully.")};
        QTest::newRow("by hand, one reply") << false << QByteArray() << set << 1;
        QTest::newRow("automatic, the same second") << true << Y2K << set << 2;
        QTest::newRow("automatic, a second on") << true << QByteArray::fromHex("BC17C201") << set << 2;
        QTest::newRow("automatic, 5 s apart")
            << true << QByteArray::fromHex("BC17C205")
            << QStringList {QStringLiteral("   the server's two replies disagree by 5.0 s; an automatic sync sets "
                                           "nothing on replies that disagree"),
                   QStringLiteral("Replies disagree. Clock not synchronised")}
            << 2;
    }
    void stepsUnattendedOnlyOnTwoRepliesThatAgree()
    {
        QFETCH(bool, automatic);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, ending);
        QFETCH(int, connections);
        CoreTestEnvironment env(NearY2K);
        serverEtiquette().setMinimumSpacingMs(50);
        Server server({{Server::send(Y2K), Server::close()}, {Server::send(second), Server::close()}});
        Exchange x(server.port());

        x.client.start(
            QStringLiteral("127.0.0.1"), automatic ? SyncTrigger::Automatic : SyncTrigger::Operator);

        QTRY_VERIFY(!x.client.busy());
        QCOMPARE(x.log.mid(x.log.size() - ending.size()), ending);
        QCOMPARE(server.accepted(), connections);
        if (automatic) {
            const QString again = QStringLiteral(
                "   an automatic sync steps the clock only on two replies that agree: asking again");
            QCOMPARE(x.log.mid(6, 2).value(0), again);
            QCOMPARE(x.log.count(QStringLiteral("   winsock connection made")), 2);
        }
        const bool sets = ending.last() == QLatin1String("clock synchronized successfully.");
        QCOMPARE(env.host().calls.size(), sets ? 1 : 0);
    }

    // A server that keeps the connection open after its four bytes: the time it sent is its time
    // when they came, not when it closes.
    void setsTheTimeAsOfTheReplysArrival()
    {
        CoreTestEnvironment env(NearY2K);
        Server server({{Server::send(Y2K), Server::hold(), Server::close()}});
        Exchange x(server.port());
        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(x.log.value(3), dataLine(4));
        QTRY_COMPARE(server.held(), 1);
        env.clock().advance(100'000);
        server.resume();

        QTRY_COMPARE(x.log.value(7), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:01:40")});
    }

    // Two exchanges in a row, from any caller: the server hears from this program at most once per
    // its spacing. The next exchange waits for its turn, busy all the while, and a drop while it
    // waits means no connection at all.
    void asksOneServerAtMostOncePerItsSpacing()
    {
        CoreTestEnvironment env(NearY2K);
        constexpr int SpacingMs = 400;
        serverEtiquette().setMinimumSpacingMs(SpacingMs);
        Server server({{Server::send(Y2K), Server::close()}});
        Exchange x(server.port());
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        x.client.start(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(x.log.value(7), QStringLiteral("clock synchronized successfully."));

        x.client.start(QStringLiteral("127.0.0.1"));
        QVERIFY(x.client.isRunning());
        QCOMPARE(x.log.size(), 3);
        QVERIFY2(QRegularExpression(
                     QStringLiteral(R"(^   waiting 0\.[1-4] s: this server is asked at most once every 0\.4 s$)"))
                     .match(x.log.at(2))
                     .hasMatch(),
            qPrintable(x.log.at(2)));
        QTRY_COMPARE(x.log.value(8), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(server.accepted(), 2);
        QVERIFY2(sinceFirst.elapsed() >= SpacingMs, qPrintable(QString::number(sinceFirst.elapsed())));

        // Another server (here another port) has a turn of its own.
        Server other({{Server::send(Y2K), Server::close()}});
        x.client.start(QStringLiteral("127.0.0.1"), SyncTrigger::Operator, other.port());
        QCOMPARE(x.log.value(2), QString());
        QTRY_COMPARE(x.log.value(7), QStringLiteral("clock synchronized successfully."));

        x.client.start(QStringLiteral("127.0.0.1"));
        QVERIFY(x.client.isRunning());
        x.client.closeConnection();
        QVERIFY(!x.client.isRunning());
        QTest::qWait(SpacingMs + 100);
        QCOMPARE(server.accepted(), 2);
        QCOMPARE(x.log.size(), 3);
    }

    // A PC clock four years from the server's time: set only with the operator's yes, never by
    // the automatic sync. The other way round (a flat battery, the PC in 2000) is the same step.
    void setsTheClockFarOnlyWithTheOperatorsYes_data()
    {
        addLargeStepRows(
            QStringLiteral("   the server is 1658 d 17 h 3 min 8.5 s behind the PC clock: more than 1000 s"),
            QStringList {QStringLiteral("      calling SetSystemTime"),
                QStringLiteral("clock synchronized successfully.")},
            QStringLiteral("settime 2000-01-01T00:00:00"));
    }
    void setsTheClockFarOnlyWithTheOperatorsYes()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, yes);
        QFETCH(QStringList, ending);
        QFETCH(QStringList, calls);
        CoreTestEnvironment env(QDateTime(QDate(2004, 7, 16), QTime(17, 3, 9), Qt::UTC));
        env.host().operatorSays = yes;
        Server server({{Server::send(Y2K), Server::close()}});
        Exchange x(server.port());

        x.client.start(
            QStringLiteral("127.0.0.1"), automatic ? SyncTrigger::Automatic : SyncTrigger::Operator);

        QTRY_COMPARE(x.log.size(), 6 + ending.size());
        QCOMPARE(x.log.mid(6), ending);
        QCOMPARE(env.host().calls, calls);
        if (!automatic)
            QVERIFY(env.host().questions.value(0).contains(QLatin1String("2000-01-01 00:00:00 UTC")));
    }

    // A manual check against a real RFC 868 server on port 37: set SPARVANE_TIME_SERVER to its
    // address to run it. The clock is never set; the recording host services take the call.
    void synchronisesWithARealTimeServer()
    {
        const QString host = qEnvironmentVariable("SPARVANE_TIME_SERVER");
        if (host.isEmpty())
            QSKIP("SPARVANE_TIME_SERVER is not set");
        CoreTestEnvironment env(QDateTime::currentDateTimeUtc());
        TimeSyncClient client;
        QCOMPARE(client.serverPort(), 37);
        QStringList log;
        connect(&client, &TimeSyncClient::lineLogged, &client, [&log](const QString &line) { log << line; });

        client.start(host);

        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 8, 20'000);
        qInfo().noquote() << log.join(QLatin1Char('\n')) << '\n' << env.host().calls.join(QLatin1Char('\n'));
        QCOMPARE(log.at(7), QStringLiteral("clock synchronized successfully."));
        QDateTime set = QDateTime::fromString(env.host().calls.value(0).mid(8), Qt::ISODate);
        set.setTimeSpec(Qt::UTC);
        QVERIFY(qAbs(set.secsTo(QDateTime::currentDateTimeUtc())) < 5);
    }
};

QTEST_GUILESS_MAIN(TimeSyncClientTest)
#include "timesyncclienttest.moc"
