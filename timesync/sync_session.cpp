#include "sync_session.h"

#include "clock_health.h"
#include "ntp_client.h"
#include "sync_log.h"
#include "time_servers.h"
#include "time_sync_client.h"
#include "wall_clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include <cmath>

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
    , health_(new ClockHealth(this))
    , server_(timeServers().at(ShownTimeServer))
{
    protocol_ = userSettings().value(ProtocolKey).toString() == NtpValue ? Protocol::Ntp : Protocol::Time;
    connectClient(timeClient_);
    connectClient(ntpClient_);
    // Once two checks lie far enough apart, the drift goes into the log before the offset line.
    connect(ntpClient_, &NtpClient::measured, health_, [this](const NtpPacket::Sample &best, int) {
        if (const std::optional<double> drift = health_->checked(best.offsetNs, wallClock().now()))
            addLine(QStringLiteral("   drift %1%2 ms per hour since the first check after the last sync")
                        .arg(*drift < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(std::abs(*drift), 0, 'f', 1));
    });
    connect(this, &SyncSession::succeeded, health_, [this] { health_->stepped(wallClock().now()); });
}

SyncSession::~SyncSession() = default;

void SyncSession::connectClient(auto *client)
{
    using Client = std::remove_pointer_t<decltype(client)>;
    connect(client, &Client::logCleared, this, &SyncSession::clearLog);
    connect(client, &Client::lineLogged, this, &SyncSession::addLine);
    connect(client, &Client::successLogged, this, &SyncSession::succeeded);
}

void SyncSession::start(SyncTrigger trigger)
{
    stop();
    if (protocol_ == Protocol::Ntp)
        ntpClient_->start(server_, trigger);
    else
        timeClient_->start(server_, trigger);
}

void SyncSession::check()
{
    stop();
    ntpClient_->check(server_);
}

bool SyncSession::busy() const
{
    return ntpClient_->isRunning()
        || timeClient_->connection()->state() != TimeServerConnection::State::Closed;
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
