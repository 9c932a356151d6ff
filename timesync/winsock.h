#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

class QTimer;

// A TCP client socket in the manner of the Winsock control the sync exchange was written against:
// a numeric State, Close, RemoteHost/RemotePort, an asynchronous Connect, GetData, and four events
// (connected, dataArrival, closed, error) raised on the UI thread. Errors carry Winsock's numbers.
// A connection or a reply that has not completed within the time limit ends in error 10060, so an
// exchange never hangs.
class Winsock : public QObject
{
    Q_OBJECT
public:
    // The values State() returns, as the Winsock control numbers them.
    enum StateValue {
        sckClosed = 0,
        sckResolvingHost = 4,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };

    // Winsock error numbers this socket raises.
    enum ErrorNumber {
        wsaTimedOut = 10060,
        wsaConnectionRefused = 10061,
        wsaConnectionReset = 10054,
        wsaConnectionAborted = 10053,
        wsaHostUnreachable = 10065,
        wsaNetworkUnreachable = 10051,
        wsaAccessDenied = 10013,
        wsaNoBufferSpace = 10055,
        wsaWouldBlock = 10035,
        wsaAddressFamilyNotSupported = 10047,
        wsaHostNotFound = 11001,
    };

    static constexpr int DefaultTimeLimitMs = 15'000;

    explicit Winsock(QObject *parent = nullptr);
    ~Winsock() override;

    // 0 when closed; any other value while a connection is in use, or after a failure until Close.
    [[nodiscard]] int State() const { return state_; }
    // Drops the connection at once; afterwards State() is 0 and the old connection raises no event.
    void Close();

    void setRemoteHost(const QString &host) { remoteHost_ = host; }
    [[nodiscard]] QString RemoteHost() const { return remoteHost_; }
    void setRemotePort(quint16 port) { remotePort_ = port; }
    [[nodiscard]] quint16 RemotePort() const { return remotePort_; }

    // Starts resolving and connecting, and returns at once; the outcome is the connected or the
    // error event. A connection still in use is dropped first.
    void Connect();
    // Every byte waiting, unchanged, removed from the socket.
    [[nodiscard]] QByteArray GetData();

    // How long connecting, and then receiving until the server closes, may each take.
    void setTimeLimit(int ms) { timeLimitMs_ = ms; }
    [[nodiscard]] int timeLimit() const { return timeLimitMs_; }

signals:
    void connected();
    // Bytes are waiting; bytesTotal counts all of them.
    void dataArrival(int bytesTotal);
    // The server closed the connection (after any data it sent was announced). A server that
    // resets the connection instead raises error 10054.
    void closed();
    void error(int number, const QString &description);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onTimeLimit();
    void announceWaitingData();
    void raiseError(int number, const QString &description);
    void dropSocket();
    [[nodiscard]] bool resetByServer() const;
    void releaseConnection();

    QPointer<QTcpSocket> socket_;
    QTimer *limit_ = nullptr;
    QString remoteHost_;
    quint16 remotePort_ = 0;
    int state_ = sckClosed;
    int timeLimitMs_ = DefaultTimeLimitMs;
    qint64 announced_ = 0;
    // A second descriptor of the connection, held from connect to close: the socket layer reads a
    // reset as an orderly close, and only the connection's own state afterwards tells them apart.
    int connection_ = -1;
};
