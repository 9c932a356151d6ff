#include "sync_session.h"

#include "ntp_client.h"
#include "sync_log.h"
#include "time_servers.h"
#include "time_sync_client.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

namespace {

const QString ProtocolKey = QStringLiteral("sync/protocol");
const QString NtpValue = QStringLiteral("ntp");
const QString TimeValue = QStringLiteral("time");

QSettings userSettings()
{
    return QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
}

QPointer<SyncSession> &sessionSlot()
{
    static QPointer<SyncSession> session;
    return session;
}

} // namespace

const QString SyncSession::SuccessLine = QStringLiteral("clock synchronized successfully.");

SyncSession::SyncSession(QObject *parent)
    : QObject(parent)
    , timeClient_(new TimeSyncClient(this))
    , ntpClient_(new NtpClient(this))
    , server_(timeServers().at(ShownTimeServer))
{
    protocol_ = userSettings().value(ProtocolKey).toString() == NtpValue ? Protocol::Ntp : Protocol::Time;
    connectClient(timeClient_);
    connectClient(ntpClient_);
}

SyncSession::~SyncSession() = default;

void SyncSession::connectClient(auto *client)
{
    using Client = std::remove_pointer_t<decltype(client)>;
    connect(client, &Client::logCleared, this, &SyncSession::clearLog);
    connect(client, &Client::lineLogged, this, &SyncSession::addLine);
    connect(client, &Client::successLogged, this, &SyncSession::succeeded);
}

void SyncSession::start()
{
    stop();
    if (protocol_ == Protocol::Ntp)
        ntpClient_->start(server_);
    else
        timeClient_->start(server_);
}

void SyncSession::stop()
{
    timeClient_->closeConnection();
    ntpClient_->closeConnection();
}

void SyncSession::setProtocol(Protocol protocol)
{
    protocol_ = protocol;
    userSettings().setValue(ProtocolKey, protocol == Protocol::Ntp ? NtpValue : TimeValue);
}

QString SyncSession::outcomeLine() const
{
    qsizetype at = lines_.size() - 1;
    while (at >= 0 && lines_.at(at).startsWith(syncLog::HintPrefix))
        --at;
    if (at < 0)
        return {};
    // A socket error is logged as its text, its number and "sockets closed": the text says what
    // happened.
    const QString errorLine = QStringLiteral("   error received: ");
    qsizetype error = at;
    if (lines_.at(error) == u"sockets closed")
        --error;
    while (error > 0 && lines_.at(error).startsWith(errorLine) && lines_.at(error - 1).startsWith(errorLine))
        --error;
    if (error >= 0 && lines_.at(error).startsWith(errorLine))
        return lines_.at(error);
    return lines_.at(at);
}

void SyncSession::clearLog()
{
    lines_.clear();
    emit logCleared();
}

void SyncSession::addLine(const QString &line)
{
    lines_ << line;
    emit lineLogged(line);
}

SyncSession &syncSession()
{
    QPointer<SyncSession> &session = sessionSlot();
    if (!session)
        session = new SyncSession(QCoreApplication::instance());
    return *session;
}

void resetSyncSession()
{
    delete sessionSlot().data();
}
