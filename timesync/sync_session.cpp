#include "sync_session.h"

#include "clock_health.h"
#include "ntp_client.h"
#include "sync_log.h"
#include "time_servers.h"
#include "time_sync_client.h"
#include "user_settings.h"
#include "wall_clock.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString ProtocolKey = QStringLiteral("sync/protocol");
const QString NtpValue = QStringLiteral("ntp");
const QString TimeValue = QStringLiteral("time");

QPointer<SyncSession> &sessionSlot()
{
    static QPointer<SyncSession> session;
    return session;
}

} // namespace

SyncSession::SyncSession(QObject *parent)
    : QObject(parent)
    , clients_ {new TimeSyncClient(this), new NtpClient(this)}
    , health_(new ClockHealth(this))
    , server_(timeServers().at(ShownTimeServer))
{
    protocol_ = userSettings().value(ProtocolKey).toString() == NtpValue ? Protocol::Ntp : Protocol::Time;
    static_assert(std::size_t(Protocol::Time) == 0 && std::size_t(Protocol::Ntp) == 1);
    for (SyncClient *client : clients_) {
        connect(client, &SyncClient::logCleared, this, &SyncSession::clearLog);
        connect(client, &SyncClient::lineLogged, this, &SyncSession::addLine);
        connect(client, &SyncClient::successLogged, this, &SyncSession::succeeded);
        connect(client, &SyncClient::reasonLogged, this, [this](const QString &line) { reason_ = line; });
    }
    // Once two checks lie far enough apart, the drift goes into the log before the offset line.
    connect(ntpClient(), &NtpClient::measured, health_, [this](const NtpPacket::Sample &best, int) {
        if (const std::optional<double> drift = health_->checked(best.offsetNs, wallClock().now()))
            addLine(QStringLiteral("   drift %1%2 ms per hour since the first check after the last sync")
                        .arg(*drift < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(std::abs(*drift), 0, 'f', 1));
    });
    connect(this, &SyncSession::succeeded, health_, [this] { health_->stepped(wallClock().now()); });
}

SyncSession::~SyncSession() = default;

TimeSyncClient *SyncSession::timeClient() const
{
    return static_cast<TimeSyncClient *>(client(Protocol::Time));
}

NtpClient *SyncSession::ntpClient() const
{
    return static_cast<NtpClient *>(client(Protocol::Ntp));
}

void SyncSession::start(SyncTrigger trigger)
{
    stop();
    client(protocol_)->start(server_, trigger);
}

void SyncSession::check()
{
    stop();
    ntpClient()->check(server_);
}

bool SyncSession::busy() const
{
    return std::any_of(clients_.begin(), clients_.end(), [](const SyncClient *c) { return c->busy(); });
}

void SyncSession::stop()
{
    for (SyncClient *c : clients_)
        c->closeConnection();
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
    const QString &errorLine = syncLog::ErrorPrefix;
    qsizetype error = at;
    if (lines_.at(error) == syncLog::SocketsClosedAfterError)
        --error;
    while (error > 0 && lines_.at(error).startsWith(errorLine) && lines_.at(error - 1).startsWith(errorLine))
        --error;
    if (error >= 0 && lines_.at(error).startsWith(errorLine))
        return lines_.at(error);
    return lines_.at(at);
}

QString SyncSession::failureReason() const
{
    if (reason_.isEmpty() || syncLog::outcomeOf(lastLine()) != syncLog::Outcome::Failure)
        return {};
    return reason_ == outcomeLine() ? QString() : reason_;
}

void SyncSession::clearLog()
{
    lines_.clear();
    reason_.clear();
    emit logCleared();
}

void SyncSession::addReason(const QString &line)
{
    addLine(line);
    reason_ = line;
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
