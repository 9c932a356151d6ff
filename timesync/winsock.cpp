#include "winsock.h"

#include <QTimer>

#include <limits>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The socket never holds more than this many unread bytes; a server that streams waits for the
// program to take them.
constexpr qint64 ReadBufferLimit = 64 * 1024;

struct WinsockError
{
    int number;
    QString description;
};

WinsockError winsockError(QAbstractSocket::SocketError socketError, bool wasConnected)
{
    switch (socketError) {
    case QAbstractSocket::HostNotFoundError:
        return {Winsock::wsaHostNotFound, QStringLiteral("Host not found")};
    case QAbstractSocket::ConnectionRefusedError:
        return {Winsock::wsaConnectionRefused, QStringLiteral("Connection refused")};
    case QAbstractSocket::SocketTimeoutError:
        return {Winsock::wsaTimedOut, QStringLiteral("Connection timed out")};
    case QAbstractSocket::NetworkError:
        return wasConnected
            ? WinsockError {Winsock::wsaConnectionReset, QStringLiteral("Connection reset by peer")}
            : WinsockError {Winsock::wsaHostUnreachable, QStringLiteral("No route to host")};
    case QAbstractSocket::SocketAccessError:
        return {Winsock::wsaAccessDenied, QStringLiteral("Permission denied")};
    case QAbstractSocket::SocketResourceError:
        return {Winsock::wsaNoBufferSpace, QStringLiteral("No buffer space available")};
    case QAbstractSocket::TemporaryError:
        return {Winsock::wsaWouldBlock, QStringLiteral("Resource temporarily unavailable")};
    case QAbstractSocket::UnsupportedSocketOperationError:
        return {Winsock::wsaAddressFamilyNotSupported, QStringLiteral("Address family not supported")};
    default:
        return {Winsock::wsaConnectionAborted, QStringLiteral("Connection aborted")};
    }
}

} // namespace

Winsock::Winsock(QObject *parent)
    : QObject(parent)
    , limit_(new QTimer(this))
{
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, &Winsock::onTimeLimit);
}

Winsock::~Winsock()
{
    dropSocket();
}

void Winsock::Close()
{
    dropSocket();
    state_ = sckClosed;
}

void Winsock::Connect()
{
    Close();
    announced_ = 0;
    auto *socket = new QTcpSocket(this);
    socket_ = socket;
    socket->setReadBufferSize(ReadBufferLimit);
    connect(socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::HostLookupState)
            state_ = sckResolvingHost;
        else if (s == QAbstractSocket::ConnectingState)
            state_ = sckConnecting;
    });
    connect(socket, &QTcpSocket::connected, this, &Winsock::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &Winsock::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &Winsock::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &Winsock::onSocketError);
    state_ = sckResolvingHost;
    limit_->start(timeLimitMs_);
    // Connecting to a local address can succeed or fail inside connectToHost itself; starting it
    // from the event loop keeps every outcome an event that comes after Connect has returned.
    QTimer::singleShot(0, socket, [this, socket] {
        if (socket_ == socket)
            socket->connectToHost(remoteHost_, remotePort_);
    });
}

QByteArray Winsock::GetData()
{
    announced_ = 0;
    if (!socket_)
        return {};
    return socket_->readAll();
}

void Winsock::onConnected()
{
#ifdef Q_OS_LINUX
    connection_ = ::fcntl(int(socket_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
#endif
    state_ = sckConnected;
    limit_->start(timeLimitMs_); // now for the reply
    emit connected();
}

void Winsock::onReadyRead()
{
    announceWaitingData();
}

void Winsock::announceWaitingData()
{
    if (!socket_)
        return;
    const qint64 waiting = socket_->bytesAvailable();
    if (waiting <= announced_)
        return;
    announced_ = waiting;
    emit dataArrival(static_cast<int>(std::min<qint64>(waiting, std::numeric_limits<int>::max())));
}

void Winsock::onDisconnected()
{
    const QPointer<QTcpSocket> socket = socket_;
    announceWaitingData(); // bytes that came with the server's close are announced before it
    if (!socket || socket_ != socket)
        return; // closed meanwhile by the data handler
    limit_->stop();
    socket->disconnect(this);
    if (resetByServer()) {
        raiseError(wsaConnectionReset, QStringLiteral("Connection reset by peer"));
        return;
    }
    releaseConnection();
    state_ = sckClosing;
    emit closed();
}

bool Winsock::resetByServer() const
{
#ifdef Q_OS_LINUX
    // After an orderly close the connection waits for this end to close too; after a reset it is gone.
    tcp_info info {};
    socklen_t size = sizeof info;
    return connection_ >= 0 && ::getsockopt(connection_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0
        && info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}

void Winsock::releaseConnection()
{
#ifdef Q_OS_LINUX
    if (connection_ >= 0)
        ::close(connection_);
#endif
    connection_ = -1;
}

void Winsock::onSocketError(QAbstractSocket::SocketError socketError)
{
    // The server closing is no failure: disconnected follows and raises the closed event.
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    const WinsockError e = winsockError(socketError, state_ == sckConnected);
    raiseError(e.number, e.description);
}

void Winsock::onTimeLimit()
{
    if (state_ == sckClosed)
        return;
    raiseError(wsaTimedOut, QStringLiteral("Connection timed out"));
}

void Winsock::raiseError(int number, const QString &description)
{
    dropSocket();
    state_ = sckError;
    emit error(number, description);
}

void Winsock::dropSocket()
{
    limit_->stop();
    announced_ = 0;
    releaseConnection();
    if (!socket_)
        return;
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    socket->deleteLater(); // it may be the one whose signal is running now
}
