/*
 * Drives TimeServerConnection against a local ScriptedTimeServer and checks its states and
 * signals. A connection moves from Closed through connecting to Connected, then to Closing once
 * the server closes. A failure or a time-out leaves the socket in use until close() returns it to
 * Closed. Each outcome arrives as a later event, so the tests wait with QTRY_COMPARE. The server's
 * hold step pauses its script until resume(), which lets a test act at a known point of the
 * exchange.
 */
#include "scripted_time_server.h"
#include "time_server_connection.h"

#include <QSignalSpy>
#include <QTest>

using Server = ScriptedTimeServer;

class TimeServerConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    void stateFollowsTheConnection()
    {
        // The script makes the server pause after accepting, then send four bytes, then close.
        Server server({{Server::hold(), Server::send("abcd"), Server::close()}});
        TimeServerConnection socket;
        QSignalSpy connected(&socket, &TimeServerConnection::connected);
        QSignalSpy arrivals(&socket, &TimeServerConnection::dataArrived);
        QSignalSpy closed(&socket, &TimeServerConnection::serverClosed);
        QCOMPARE(socket.state(), TimeServerConnection::State::Closed);

        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QVERIFY(socket.state() != TimeServerConnection::State::Closed);
        QCOMPARE(connected.count(), 0); // every outcome comes later, as an event

        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(socket.state(), TimeServerConnection::State::Connected);
        // Waiting until the server has reached its hold step makes the following resume() apply to
        // this connection.
        QTRY_COMPARE(server.held(), 1);
        server.resume();
        QTRY_COMPARE(closed.count(), 1);
        // After the server closes, the socket stays in Closing rather than Closed, so the received
        // bytes can still be read.
        QCOMPARE(socket.state(), TimeServerConnection::State::Closing);
        QCOMPARE(arrivals.count(), 1);
        // The first argument of dataArrived is the number of bytes that came, which here is 4.
        QCOMPARE(arrivals.at(0).at(0).toInt(), 4);
        QCOMPARE(socket.readAll(), QByteArray("abcd"));
        socket.close();
        QCOMPARE(socket.state(), TimeServerConnection::State::Closed);
    }

    void failureKeepsTheSocketInUseUntilClosed()
    {
        quint16 freePort = 0;
        {
            // A listener is opened only to obtain a free local port. It is destroyed at the end of
            // the scope, so the later connect finds nobody listening and is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        TimeServerConnection socket;
        QSignalSpy errors(&socket, &TimeServerConnection::errorOccurred);
        QSignalSpy connected(&socket, &TimeServerConnection::connected);
        socket.connectToHost(QStringLiteral("127.0.0.1"), freePort);

        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<TimeServerConnection::Error>(),
            TimeServerConnection::Error::ConnectionRefused);
        // The Failed state persists after the error until the caller closes the socket.
        QCOMPARE(socket.state(), TimeServerConnection::State::Failed);
        socket.close();
        QCOMPARE(socket.state(), TimeServerConnection::State::Closed);
        QCOMPARE(connected.count(), 0);
    }

    void timeLimitCoversAReplyThatNeverEnds()
    {
        // The server sends two bytes and never closes, so only the 200 ms limit can end the
        // exchange.
        Server server({{Server::send("ab")}});
        TimeServerConnection socket;
        socket.setTimeLimit(200);
        QSignalSpy errors(&socket, &TimeServerConnection::errorOccurred);
        QSignalSpy closed(&socket, &TimeServerConnection::serverClosed);
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());

        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(
            errors.at(0).at(0).value<TimeServerConnection::Error>(), TimeServerConnection::Error::TimedOut);
        // A time-out is reported as an error, not as a close by the server, and the socket is left
        // open for the caller to close.
        QCOMPARE(closed.count(), 0);
        QVERIFY(socket.state() != TimeServerConnection::State::Closed);
    }

    void closeEndsEveryEventOfTheOldConnection()
    {
        Server server({{Server::hold(), Server::send("abcd"), Server::close()}});
        TimeServerConnection socket;
        socket.setTimeLimit(200);
        QSignalSpy connected(&socket, &TimeServerConnection::connected);
        QSignalSpy arrivals(&socket, &TimeServerConnection::dataArrived);
        QSignalSpy closed(&socket, &TimeServerConnection::serverClosed);
        QSignalSpy errors(&socket, &TimeServerConnection::errorOccurred);
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QTRY_COMPARE(connected.count(), 1);
        QTRY_COMPARE(server.held(), 1);
        // Closing before the server resumes means the server's bytes, its close and the time limit
        // all come after close().
        socket.close();
        server.resume();

        // The 300 ms wait is longer than the 200 ms limit, so a time-out still pending would have
        // fired by now.
        QTest::qWait(300); // past the server's answer and the time limit
        QCOMPARE(arrivals.count(), 0);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(socket.state(), TimeServerConnection::State::Closed);
    }
};

QTEST_GUILESS_MAIN(TimeServerConnectionTest)
#include "timeserverconnectiontest.moc"
