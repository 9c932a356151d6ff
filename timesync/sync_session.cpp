/*
 * Runs the program's single clock synchronisation: it makes one client per protocol on first use
 * and relays their log lines, successes and measurements into its own log and into the
 * clock-health tracker. A start or a check first refuses while any client's step is still
 * settling, then reads the server text, then stops every client before starting one. outcomeLine
 * and failureReason read the log back for displays. The session lives in a QPointer slot and is
 * parented to the application, so once it is deleted the slot reads null and the next
 * syncSession() builds a fresh one.
 */
#include "sync_session.h"

#include "clock_health.h"
#include "server_address.h"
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
    // A QPointer, so after resetSyncSession or the application deletes the session, the slot reads
    // null instead of dangling.
    static QPointer<SyncSession> session;
    return session;
}

} // namespace

SyncSession::SyncSession(QObject *parent)
    : QObject(parent)
    , health_(new ClockHealth(this))
    , server_(timeServers().at(ShownTimeServer))
{
    protocol_ = userSettings().value(ProtocolKey).toString() == NtpValue ? Protocol::Ntp : Protocol::Time;
}

SyncClient *SyncSession::client(Protocol protocol)
{
    // The enum's values index clients_ directly, so Time must stay 0 and Ntp 1.
    static_assert(std::size_t(Protocol::Time) == 0 && std::size_t(Protocol::Ntp) == 1);
    // A reference into the array, so the client made below is stored for every later call.
    SyncClient *&client = clients_.at(std::size_t(protocol));
    if (client)
        return client;
    if (protocol == Protocol::Time)
        client = new TimeSyncClient(this);
    else
        client = new NtpClient(this);
    connect(client, &SyncClient::logCleared, this, &SyncSession::clearLog);
    connect(client, &SyncClient::lineLogged, this, &SyncSession::addLine);
    connect(client, &SyncClient::successLogged, this, &SyncSession::succeeded);
    // Every measurement, a check's or a sync's, set or not, is the clock's latest health; once
    // two lie far enough apart, the drift goes into the log before the exchange's last line.
    connect(client, &SyncClient::offsetMeasured, health_, [this](std::int64_t offsetNs, std::int64_t boundNs) {
        // The drift is printed with an explicit sign and one decimal: -2.34 becomes "-2.3".
        if (const std::optional<double> drift = health_->checked(offsetNs, wallClock().now(), boundNs))
            addLine(QStringLiteral("   drift %1%2 ms per hour since the first check after the last sync")
                        .arg(*drift < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(std::abs(*drift), 0, 'f', 1));
    });
    connect(client, &SyncClient::clockSet, health_, [this](std::int64_t boundNs, bool precise) {
        health_->stepped(wallClock().now(), boundNs, precise);
    });
    connect(client, &SyncClient::clockChangedLate, health_, [this] { health_->changedUnmeasured(wallClock().now()); });
    connect(client, &SyncClient::reasonLogged, this, [this](const QString &line) { reason_ = line; });
    return client;
}

SyncSession::~SyncSession() = default;

TimeSyncClient *SyncSession::timeClient()
{
    return static_cast<TimeSyncClient *>(client(Protocol::Time));
}

NtpClient *SyncSession::ntpClient()
{
    return static_cast<NtpClient *>(client(Protocol::Ntp));
}

bool SyncSession::stillWaiting()
{
    // Both clients are asked, because a step waiting on the previously chosen protocol's client
    // must still block a new exchange after the operator switches protocol.
    if (!std::any_of(clients_.begin(), clients_.end(), [](const SyncClient *c) { return c && c->settling(); }))
        return false;
    addLine(WaitingLine);
    return true;
}

std::optional<ServerAddress> SyncSession::readServer()
{
    const std::optional<ServerAddress> address = parseServerAddress(server_);
    if (address)
        return address;
    // Any exchange is dropped and the log replaced, its last line ending in NotSynchronised so
    // outcomeOf reads it as a failure.
    stop();
    clearLog();
    addLine(QStringLiteral("target: ") + server_);
    addLine(QStringLiteral("   invalid server \"%1\": a port after ':' is a number from 1 to 65535 "
                           "(an IPv6 address with a port goes in brackets: [::1]:123)")
                .arg(server_));
    addLine(QStringLiteral("Server not valid. ") + syncLog::NotSynchronised);
    return std::nullopt;
}

void SyncSession::start(SyncTrigger trigger)
{
    if (stillWaiting())
        return;
    const std::optional<ServerAddress> address = readServer();
    if (!address)
        return;
    // Closing both clients keeps lines of a dropped exchange on the other protocol out of the new
    // log.
    stop();
    client(protocol_)->start(address->host, trigger, address->port);
}

void SyncSession::check()
{
    if (stillWaiting())
        return;
    const std::optional<ServerAddress> address = readServer();
    if (!address)
        return;
    stop();
    // A check always goes over NTP, whatever protocol_ says.
    ntpClient()->check(address->host, address->port);
}

bool SyncSession::busy() const
{
    return std::any_of(clients_.begin(), clients_.end(), [](const SyncClient *c) { return c && c->busy(); });
}

void SyncSession::stop()
{
    for (SyncClient *c : clients_) {
        if (c)
            c->closeConnection();
    }
}

void SyncSession::setProtocol(Protocol protocol)
{
    protocol_ = protocol;
    userSettings().setValue(ProtocolKey, protocol == Protocol::Ntp ? NtpValue : TimeValue);
}

QString SyncSession::outcomeLine() const
{
    qsizetype at = lines_.size() - 1;
    // Trailing hint lines are skipped; a log of only hints gives an empty result.
    while (at >= 0 && lines_.at(at).startsWith(syncLog::HintPrefix))
        --at;
    if (at < 0)
        return {};
    // A socket error is logged as its text, its number and "sockets closed": the text says what
    // happened.
    const QString &errorLine = syncLog::ErrorPrefix;
    // Example: "   error received: refused", "   error received: 10061", "sockets closed". at
    // points at "sockets closed", error steps back to the number, then to the text line, since the
    // line before it also carries the prefix, and the text is returned.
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
    // When the reason is the very line shown as the outcome, returning it as well would show it
    // twice.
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
    // Deleting a null pointer does nothing; deleting a live session nulls the slot, so the next
    // syncSession() makes a new one.
    delete sessionSlot().data();
}
