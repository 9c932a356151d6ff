/*
 * Checks Winsock's event-driven behaviour against a ScriptedTimeServer on the loopback address. A
 * connection's State() runs through connected, closing and back to 0. A refused connection stays
 * in sckError until Close(). The time limit raises wsaTimedOut on a reply that never ends. Close()
 * silences every later event of the dropped connection. Each test attaches signal spies, calls
 * Connect() and then waits with QTRY_COMPARE, because Connect() reports no outcome by itself.
 */
#include "winsock.h"
#include "scripted_time_server.h"

#include <QSignalSpy>
#include <QTest>

using Server = ScriptedTimeServer;

class WinsockTest : public QObject
{
    Q_OBJECT
private slots:
    void stateFollowsTheConnection()
    {
        // The script's hold step keeps the server from sending until resume(), so the connected
        // state can be checked before any data or close arrives.
        Server server({{Server::hold(), Server::send("abcd"), Server::close()}});
        Winsock socket;
        QSignalSpy connected(&socket, &Winsock::connected);
        QSignalSpy arrivals(&socket, &Winsock::dataArrival);
        QSignalSpy closed(&socket, &Winsock::closed);
        QCOMPARE(socket.State(), 0);
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
        socket.setRemotePort(server.port());

        socket.Connect();
        QVERIFY(socket.State() != 0);
        QCOMPARE(connected.count(), 0); // every outcome comes later, as an event

        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(socket.State(), int(Winsock::sckConnected));
        // Resuming before the server has reached its hold step would race the script, so the test
        // waits for held() to count it first.
        QTRY_COMPARE(server.held(), 1);
        server.resume();
        QTRY_COMPARE(closed.count(), 1);
        // A close from the peer leaves the socket in sckClosing, not 0; only Close() returns it to
        // 0.
        QCOMPARE(socket.State(), int(Winsock::sckClosing));
        QCOMPARE(arrivals.count(), 1);
        // The dataArrival argument is the number of bytes waiting: 4 for "abcd".
        QCOMPARE(arrivals.at(0).at(0).toInt(), 4);
        QCOMPARE(socket.GetData(), QByteArray("abcd"));
        socket.Close();
        QCOMPARE(socket.State(), 0);
    }

    void failureKeepsTheSocketInUseUntilClosed()
    {
        // The probe listens only to get a port from the system and is destroyed at the end of the
        // block, so nothing listens there and the connection is refused.
        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        Winsock socket;
        QSignalSpy errors(&socket, &Winsock::error);
        QSignalSpy connected(&socket, &Winsock::connected);
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
        socket.setRemotePort(freePort);

        socket.Connect();

        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toInt(), int(Winsock::wsaConnectionRefused));
        QCOMPARE(socket.State(), int(Winsock::sckError));
        socket.Close();
        QCOMPARE(socket.State(), 0);
        QCOMPARE(connected.count(), 0);
    }

    void timeLimitCoversAReplyThatNeverEnds()
    {
        Server server({{Server::send("ab")}});
        Winsock socket;
        // 200 ms is the limit on the whole exchange; the script sends two bytes and never closes.
        socket.setTimeLimit(200);
        QSignalSpy errors(&socket, &Winsock::error);
        QSignalSpy closed(&socket, &Winsock::closed);
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
        socket.setRemotePort(server.port());

        socket.Connect();

        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toInt(), int(Winsock::wsaTimedOut));
        QVERIFY(errors.at(0).at(0).toInt() > 0);
        // A time-out is reported as an error only, and the socket stays in use until Close().
        QCOMPARE(closed.count(), 0);
        QVERIFY(socket.State() != 0);
    }

    void closeEndsEveryEventOfTheOldConnection()
    {
        Server server({{Server::hold(), Server::send("abcd"), Server::close()}});
        Winsock socket;
        socket.setTimeLimit(200);
        QSignalSpy connected(&socket, &Winsock::connected);
        QSignalSpy arrivals(&socket, &Winsock::dataArrival);
        QSignalSpy closed(&socket, &Winsock::closed);
        QSignalSpy errors(&socket, &Winsock::error);
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
        socket.setRemotePort(server.port());

        socket.Connect();
        QTRY_COMPARE(connected.count(), 1);
        QTRY_COMPARE(server.held(), 1);
        // Close() comes before resume(), so the server's data and close all reach a socket that
        // has already dropped the connection.
        socket.Close();
        server.resume();

        QTest::qWait(300); // past the server's answer and the time limit
        QCOMPARE(arrivals.count(), 0);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(socket.State(), 0);
    }
};

QTEST_GUILESS_MAIN(WinsockTest)
#include "winsocktest.moc"
