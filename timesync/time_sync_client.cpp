#include "time_sync_client.h"

#include "server_etiquette.h"
#include "step_limit.h"
#include "sync_log.h"
#include "time_protocol.h"
#include "wall_clock.h"

#include <QTimer>

#include <cstdint>
#include <utility>

namespace {

// Seconds from 1900-01-01, the protocol's epoch, to 1970-01-01, the PC clock's.
constexpr std::int64_t UnixEpochSince1900 = 2'208'988'800;
constexpr std::int64_t NsPerSecond = 1'000'000'000;

std::int64_t magnitude(std::int64_t ns)
{
    return ns < 0 ? -ns : ns;
}

QString secondsText(std::int64_t ns)
{
    return QString::number(double(ns) / 1e9, 'f', 1);
}

} // namespace

TimeSyncClient::TimeSyncClient(QObject *parent)
    : SyncClient(parent)
    , connection_(new TimeServerConnection(this))
    , turn_(new QTimer(this))
    , dataLineGate_(new QTimer(this))
    , serverPort_(TimeProtocol::Port)
{
    turn_->setSingleShot(true);
    // A coarse timer may fire a little early, and the spacing a server asks for is a minimum.
    turn_->setTimerType(Qt::PreciseTimer);
    connect(turn_, &QTimer::timeout, this, [this] { connectWhenAllowed(); });
    dataLineGate_->setInterval(DataLineIntervalMs);
    connect(dataLineGate_, &QTimer::timeout, this, &TimeSyncClient::dataLineBack);
    connect(connection_, &TimeServerConnection::connecting, this, [this] { requested_ = Moment::now(); });
    connect(connection_, &TimeServerConnection::connected, this, &TimeSyncClient::connected);
    connect(connection_, &TimeServerConnection::dataArrived, this, &TimeSyncClient::readReply);
    connect(connection_, &TimeServerConnection::serverClosed, this, &TimeSyncClient::serverClosed);
    connect(connection_, &TimeServerConnection::errorOccurred, this, &TimeSyncClient::displayError);
}

TimeSyncClient::~TimeSyncClient() = default;

bool TimeSyncClient::isRunning() const
{
    return turn_->isActive() || connection_->state() != TimeServerConnection::State::Closed;
}

void TimeSyncClient::beginExchange()
{
    firstReply_.reset();
    serverKey_ = QStringLiteral("%1:%2").arg(server().toLower()).arg(namedPort().value_or(serverPort_));
    askAgain();
}

void TimeSyncClient::askAgain()
{
    reply_.clear();
    requested_.reset();
    replyComplete_.reset();
    dataReceived_ = false;
    dataLinesLeft_ = DataLinesInBurst;
    waitTold_ = false;
    connectWhenAllowed();
}

void TimeSyncClient::connectWhenAllowed()
{
    const qint64 waitMs = serverEtiquette().waitMs(serverKey_);
    if (waitMs <= 0) {
        connectNow();
        return;
    }
    // A wait is told once, when the exchange starts with it.
    if (!waitTold_) {
        log(serverEtiquette().waitLine(serverKey_, waitMs));
        waitTold_ = true;
    }
    turn_->start(int(waitMs));
}

void TimeSyncClient::connectNow()
{
    serverEtiquette().queried(serverKey_);
    requested_ = Moment::now(); // a name lookup, if any, moves it on to when the connection is asked for
    connection_->connectToHost(server(), namedPort().value_or(serverPort_));
}

void TimeSyncClient::dropExchange()
{
    turn_->stop();
    connection_->close();
    dataLineGate_->stop();
    unloggedBytes_ = 0;
}

void TimeSyncClient::connected()
{
    log(QStringLiteral("   winsock connection made"));
}

void TimeSyncClient::readReply(int bytesWaiting)
{
    dataReceived_ = true;
    const QByteArray data = connection_->readAll();
    const bool complete = reply_.size() >= TimeProtocol::ReplyLength;
    reply_.append(data.left(std::max<qsizetype>(0, KeptReplyBytes - reply_.size())));
    // The server's time is as of the moment its fourth byte came, however long it then takes to close.
    if (!complete && reply_.size() >= TimeProtocol::ReplyLength)
        replyComplete_ = Moment::now();
    unloggedBytes_ += bytesWaiting;
    logArrivals();
}

void TimeSyncClient::logArrivals()
{
    if (dataLinesLeft_ > 0)
        writeDataLine();
}

void TimeSyncClient::writeDataLine()
{
    if (unloggedBytes_ == 0)
        return;
    log(QStringLiteral("      data received: ") + QStringLiteral("    (") + QString::number(unloggedBytes_)
        + QStringLiteral(" bytes)"));
    unloggedBytes_ = 0;
    if (dataLinesLeft_ > 0)
        --dataLinesLeft_;
    if (!dataLineGate_->isActive())
        dataLineGate_->start();
}

void TimeSyncClient::dataLineBack()
{
    if (dataLinesLeft_ < DataLinesInBurst)
        ++dataLinesLeft_;
    if (unloggedBytes_ > 0)
        logArrivals();
    else if (dataLinesLeft_ == DataLinesInBurst)
        dataLineGate_->stop();
}

// What arrived and is not logged yet comes before the exchange's closing lines.
void TimeSyncClient::endArrivals()
{
    writeDataLine();
    dataLineGate_->stop();
}

void TimeSyncClient::serverClosed()
{
    endArrivals();
    log(QStringLiteral("   closing connection"));
    connection_->close();
    log(syncLog::SocketsClosed);
    setClockFromReply(reply_);
}

// The log words a failure as the Winsock control the exchange was first written against did: its
// error number and text, then whether the sockets were closed.
void TimeSyncClient::displayError(TimeServerConnection::Error error)
{
    using Error = TimeServerConnection::Error;
    const auto [number, text] = [error]() -> std::pair<int, const char *> {
        switch (error) {
        case Error::TimedOut:
            return {10060, "Connection timed out"};
        case Error::ConnectionRefused:
            return {10061, "Connection refused"};
        case Error::ConnectionReset:
            return {10054, "Connection reset by peer"};
        case Error::ConnectionAborted:
            return {10053, "Connection aborted"};
        case Error::HostUnreachable:
            return {10065, "No route to host"};
        case Error::AccessDenied:
            return {10013, "Permission denied"};
        case Error::NoBufferSpace:
            return {10055, "No buffer space available"};
        case Error::WouldBlock:
            return {10035, "Resource temporarily unavailable"};
        case Error::AddressFamilyNotSupported:
            return {10047, "Address family not supported"};
        case Error::HostNotFound:
            return {11001, "Host not found"};
        }
        return {10053, "Connection aborted"};
    }();
    const QString description = QString::fromLatin1(text);
    endArrivals();
    log(syncLog::ErrorPrefix + description);
    log(syncLog::ErrorPrefix + QString::number(number));
    if (static_cast<std::int16_t>(number) > 0) {
        if (connection_->state() != TimeServerConnection::State::Closed)
            connection_->close();
        log(syncLog::SocketsClosedAfterError);
    }
    // Several public hosts no longer answer the Time protocol; NTP reaches them all. A server that
    // sent something does speak to port 37, so the hint would mislead after its data.
    if (error == Error::ConnectionRefused || (error == Error::TimedOut && !dataReceived_))
        log(syncLog::HintPrefix
            + QStringLiteral("this server may not offer the Time protocol; try \"Precise (NTP)\""));
}

TimeSyncClient::Measurement TimeSyncClient::measure(std::int64_t secondsSince1900) const
{
    // The server read its clock somewhere between the connection's request and the reply's
    // fourth byte: the middle of that span, within half of it, and the middle of the second it
    // named, within half a second.
    const Moment arrival = replyComplete_.value_or(Moment::now());
    const Moment asked = requested_.value_or(arrival);
    const std::int64_t halfSpanNs = std::max<std::int64_t>(0, arrival.monotonicNs - asked.monotonicNs) / 2;
    const std::int64_t serverNs = (secondsSince1900 - UnixEpochSince1900) * NsPerSecond + HalfSecondNs;
    const std::int64_t pcNs = arrival.monotonicNs + arrival.distanceNs - halfSpanNs;
    return {serverNs - pcNs, HalfSecondNs + halfSpanNs, arrival};
}

bool TimeSyncClient::disagrees(const Measurement &second)
{
    const Measurement first = *std::exchange(firstReply_, std::nullopt);
    // Both offsets are against the PC clock; a change of it between the two replies moves one
    // and not the other.
    const std::int64_t moved = second.arrival.distanceNs - first.arrival.distanceNs;
    if (magnitude(moved) > ClockChangedAfterNs) {
        logReason(ClockChangedLine);
        log(StepLimit::RefusedLine);
        return true;
    }
    const std::int64_t apart = magnitude(second.offsetNs - first.offsetNs);
    if (apart <= RepliesAgreeNs)
        return false;
    logReason(QStringLiteral("   the server's two replies disagree by %1 s; an automatic sync sets nothing "
                             "on replies that disagree")
                  .arg(secondsText(apart)));
    log(QStringLiteral("Replies disagree. ") + syncLog::NotSynchronised);
    return true;
}

void TimeSyncClient::setClockFromReply(const QByteArray &reply)
{
    // The reply is binary: exactly four bytes, taken as they came.
    const std::optional<std::int64_t> seconds = TimeProtocol::secondsSince1900(reply);
    if (!seconds || TimeProtocol::isNoTime(reply)) {
        if (seconds)
            logReason(QStringLiteral("   the server sent %1, which is no time: a server whose own clock is not "
                                     "set answers so")
                          .arg(QString::fromLatin1(reply.toHex(' ').toUpper())));
        log(QStringLiteral("Time passed not valid. ") + syncLog::NotSynchronised);
        return;
    }
    const Measurement found = measure(*seconds);
    emit offsetMeasured(found.offsetNs, found.errorBoundNs);
    // Within the reply's own uncertainty a step could as well make the clock worse as better.
    if (magnitude(found.offsetNs) <= found.errorBoundNs) {
        firstReply_.reset();
        agree();
        return;
    }
    if (firstReply_) {
        if (disagrees(found))
            return;
    } else if (trigger() == SyncTrigger::Automatic && !StepLimit::exceeds(found.offsetNs)) {
        // A step too far is refused at once; one within the limit waits for a second reply.
        firstReply_ = found;
        log(AskingAgainLine);
        askAgain();
        return;
    }
    // The server's time against the PC clock's when the reply was complete, held as an offset from
    // that moment: the time set later (after the operator's word, say) is the server's time then.
    // The whole seconds in the log are cut towards zero.
    const qint64 offsetSecs = found.offsetNs / NsPerSecond;
    setClock({found.offsetNs, found.arrival, found.errorBoundNs, true,
        QStringLiteral("      the PC clock differs from the server by %1 s (whole seconds)")
            .arg(offsetSecs > 0 ? QStringLiteral("+%1").arg(offsetSecs) : QString::number(offsetSecs))});
}
