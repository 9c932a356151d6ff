#include "single_instance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShownReply = QByteArrayLiteral("shown\n");
// A first copy that has not answered by then is taken as hung: the later one ends all the same.
constexpr int AnswerTimeoutMs = 5000;

} // namespace

SingleInstance::SingleInstance(QString folder, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , bus_(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    if (registered_) {
        bus_.unregisterObject(ObjectPath);
        bus_.unregisterService(BusName);
    }
}

bool SingleInstance::claim()
{
    if (folder_.isEmpty())
        return true;
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral("sparvane.lock")));
    // A lock left by a copy that has ended is taken over, however recent; one held by a running copy never.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        // Only another copy's lock sends this one away: a folder that cannot hold a lock does not.
        const bool held = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        return !held;
    }
    if (bus_.isConnected() && bus_.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        registered_ = bus_.registerService(BusName);
        if (!registered_)
            bus_.unregisterObject(ObjectPath);
    }
    // The socket as well: a later copy may see no bus (started from a shell without one).
    const QString socket = QDir(folder_).filePath(QStringLiteral("sparvane.socket"));
    QLocalServer::removeServer(socket); // ours to remove: the lock says no copy uses it
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == ShowRequest) {
                    peer->write(ShownReply);
                    peer->flush();
                    emit showAsked();
                }
                peer->disconnectFromServer();
            });
        }
    });
    server_->listen(socket);
    return true;
}

void SingleInstance::Show()
{
    emit showAsked();
}

void SingleInstance::askFirstToShow(std::function<void(bool)> done)
{
    // No bus, or no first copy on it: the socket is asked instead.
    if (!bus_.isConnected()) {
        askOverSocket(std::move(done));
        return;
    }
    const QDBusMessage call
        = QDBusMessage::createMethodCall(BusName, ObjectPath, BusName, QStringLiteral("Show"));
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        if (!watcher->isError()) {
            done(true);
            return;
        }
        askOverSocket(std::move(done));
    });
}

void SingleInstance::askOverSocket(std::function<void(bool)> done)
{
    auto *socket = new QLocalSocket(this);
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto answer = [socket, finish](bool told) {
        if (!*finish)
            return;
        const auto callback = std::exchange(*finish, nullptr);
        socket->deleteLater();
        callback(told);
    };
    connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write(ShowRequest); });
    connect(socket, &QLocalSocket::readyRead, socket, [socket, answer] {
        if (socket->canReadLine())
            answer(socket->readLine() == ShownReply);
    });
    connect(socket, &QLocalSocket::errorOccurred, socket, [answer](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::PeerClosedError)
            answer(false);
    });
    connect(socket, &QLocalSocket::disconnected, socket, [answer] { answer(false); });
    QTimer::singleShot(AnswerTimeoutMs, socket, [answer] { answer(false); });
    socket->connectToServer(QDir(folder_).filePath(QStringLiteral("sparvane.socket")));
}
