#include "time_server_connection.h"

#include <QTimer>

#include <limits>

namespace {

// The socket never holds more than this many unread bytes; a server that streams waits for the
// program to take them.
constexpr qint64 ReadBufferLimit = 64 * 1024;

using Error = TimeServerConnection::Error;

Error connectionError(QAbstractSocket::SocketError socketError, bool wasConnected)
{
    switch (socketError) {
    case QAbstractSocket::HostNotFoundError:
        return Error::HostNotFound;
    case QAbstractSocket::ConnectionRefusedError:
        return Error::ConnectionRefused;
    case QAbstractSocket::SocketTimeoutError:
        return Error::TimedOut;
    case QAbstractSocket::NetworkError:
        return wasConnected ? Error::ConnectionReset : Error::HostUnreachable;
    case QAbstractSocket::SocketAccessError:
        return Error::AccessDenied;
    case QAbstractSocket::SocketResourceError:
        return Error::NoBufferSpace;
    case QAbstractSocket::TemporaryError:
        return Error::WouldBlock;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return Error::AddressFamilyNotSupported;
    default:
        return Error::ConnectionAborted;
    }
}

} // namespace

TimeServerConnection::TimeServerConnection(QObject *parent)
    : QObject(parent)
    , limit_(new QTimer(this))
{
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, &TimeServerConnection::onTimeLimit);
}

TimeServerConnection::~TimeServerConnection()
{
    dropSocket();
}

void TimeServerConnection::close()
{
    dropSocket();
    state_ = State::Closed;
}

void TimeServerConnection::connectToHost(const QString &host, quint16 port)
{
    close();
    host_ = host;
    port_ = port;
    announced_ = 0;
    auto *socket = new QTcpSocket(this);
    socket_ = socket;
    socket->setReadBufferSize(ReadBufferLimit);
    connect(socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::HostLookupState)
            state_ = State::ResolvingHost;
        else if (s == QAbstractSocket::ConnectingState) {
            state_ = State::Connecting;
            emit connecting();
        }
    });
    connect(socket, &QTcpSocket::connected, this, &TimeServerConnection::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &TimeServerConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &TimeServerConnection::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &TimeServerConnection::onSocketError);
    state_ = State::ResolvingHost;
    limit_->start(timeLimitMs_);
    // Connecting to a local address can succeed or fail inside connectToHost itself; starting it
    // from the event loop keeps every outcome a signal that comes after connectToHost has returned.
    QTimer::singleShot(0, socket, [this, socket] {
        if (socket_ == socket)
            socket->connectToHost(host_, port_);
    });
}

QByteArray TimeServerConnection::readAll()
{
    announced_ = 0;
    if (!socket_)
        return {};
    return socket_->readAll();
}

void TimeServerConnection::onConnected()
{
    resetWatch_.watch(socket_->socketDescriptor());
    state_ = State::Connected;
    limit_->start(timeLimitMs_); // now for the reply
    emit connected();
}

void TimeServerConnection::onReadyRead()
{
    announceWaitingData();
}

void TimeServerConnection::announceWaitingData()
{
    if (!socket_)
        return;
    const qint64 waiting = socket_->bytesAvailable();
    if (waiting <= announced_)
        return;
    announced_ = waiting;
    emit dataArrived(static_cast<int>(std::min<qint64>(waiting, std::numeric_limits<int>::max())));
}

void TimeServerConnection::onDisconnected()
{
    const QPointer<QTcpSocket> socket = socket_;
    announceWaitingData(); // bytes that came with the server's close are announced before it
    if (!socket || socket_ != socket)
        return; // closed meanwhile by the data handler
    limit_->stop();
    socket->disconnect(this);
    if (resetWatch_.wasReset()) {
        fail(Error::ConnectionReset);
        return;
    }
    resetWatch_.release();
    state_ = State::Closing;
    emit serverClosed();
}

void TimeServerConnection::onSocketError(QAbstractSocket::SocketError socketError)
{
    // The server closing is no failure: disconnected follows and raises serverClosed.
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    fail(connectionError(socketError, state_ == State::Connected));
}

void TimeServerConnection::onTimeLimit()
{
    if (state_ == State::Closed)
        return;
    fail(Error::TimedOut);
}

void TimeServerConnection::fail(Error error)
{
    dropSocket();
    state_ = State::Failed;
    emit errorOccurred(error);
}

void TimeServerConnection::dropSocket()
{
    limit_->stop();
    announced_ = 0;
    resetWatch_.release();
    if (!socket_)
        return;
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    socket->deleteLater(); // it may be the one whose signal is running now
}
