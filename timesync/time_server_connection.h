#pragma once

#include "connection_reset.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

class QTimer;

// One TCP connection to a time server, driven only by signals raised on the UI thread: connected,
// dataArrived, serverClosed and errorOccurred, each after connectToHost has returned. A connection or
// a reply that has not completed within the time limit ends in Error::TimedOut, so an exchange never
// hangs.
class TimeServerConnection : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Closed,
        ResolvingHost,
        Connecting,
        Connected,
        Closing, // the server has closed; the bytes it sent can still be read
        Failed, // an error ended the connection; close() makes it Closed again
    };
    Q_ENUM(State)

    // What ended a connection. The client words each one for its log.
    enum class Error {
        TimedOut,
        ConnectionRefused,
        ConnectionReset,
        ConnectionAborted,
        HostUnreachable,
        AccessDenied,
        NoBufferSpace,
        WouldBlock,
        AddressFamilyNotSupported,
        HostNotFound,
    };
    Q_ENUM(Error)

    static constexpr int DefaultTimeLimitMs = 15'000;

    explicit TimeServerConnection(QObject *parent = nullptr);
    ~TimeServerConnection() override;

    // Closed when no connection is in use; Failed after a failure until close.
    [[nodiscard]] State state() const { return state_; }
    // Drops the connection at once; afterwards the state is Closed and the old connection raises no signal.
    void close();

    // Starts resolving and connecting, and returns at once; the outcome is the connected or the
    // errorOccurred signal. A connection still in use is dropped first.
    void connectToHost(const QString &host, quint16 port);
    // Every byte waiting, unchanged, removed from the socket.
    [[nodiscard]] QByteArray readAll();

    // How long connecting, and then receiving until the server closes, may each take.
    void setTimeLimit(int ms) { timeLimitMs_ = ms; }

signals:
    // The name is known and the connection is being asked for: from here on, the server may answer.
    void connecting();
    void connected();
    // Bytes are waiting; bytesWaiting counts all of them.
    void dataArrived(int bytesWaiting);
    // The server closed the connection (after any data it sent was announced). A server that
    // resets the connection instead raises Error::ConnectionReset.
    void serverClosed();
    void errorOccurred(TimeServerConnection::Error error);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onTimeLimit();
    void announceWaitingData();
    void fail(Error error);
    void dropSocket();

    QPointer<QTcpSocket> socket_;
    QTimer *limit_ = nullptr;
    QString host_;
    quint16 port_ = 0;
    State state_ = State::Closed;
    int timeLimitMs_ = DefaultTimeLimitMs;
    qint64 announced_ = 0;
    // The socket layer reads a reset as an orderly close; the watch tells them apart.
    ConnectionResetWatch resetWatch_;
};
