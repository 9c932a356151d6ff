#include "time_sync_client.h"

#include "server_etiquette.h"
#include "sync_log.h"
#include "time_protocol.h"
#include "wall_clock.h"

#include <QTimer>

#include <cstdint>
#include <utility>

namespace {

QDateTime systemTimeToDateTime(const SystemTime &utc)
{
    return QDateTime(
        QDate(utc.wYear, utc.wMonth, utc.wDay), QTime(utc.wHour, utc.wMinute, utc.wSecond), Qt::UTC);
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
    reply_.clear();
    replyComplete_.reset();
    dataReceived_ = false;
    dataLinesLeft_ = DataLinesInBurst;
    waitTold_ = false;
    serverKey_ = QStringLiteral("%1:%2").arg(server().toLower()).arg(namedPort().value_or(serverPort_));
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

void TimeSyncClient::setClockFromReply(const QByteArray &reply)
{
    // The reply is binary: exactly four bytes, taken as they came.
    const std::optional<SystemTime> utc = TimeProtocol::systemTimeFromReply(reply);
    if (!utc) {
        log(QStringLiteral("Time passed not valid. ") + syncLog::NotSynchronised);
        return;
    }
    // The server's time against the PC clock's when the reply was complete, held as an offset from
    // that moment: the time set later (after the operator's word, say) is the server's time then.
    // Both to the millisecond; the whole seconds in the log are cut towards zero.
    const Moment arrival = replyComplete_.value_or(Moment::now());
    const qint64 offsetMs = systemTimeToDateTime(*utc).toMSecsSinceEpoch()
        - (arrival.monotonicNs + arrival.distanceNs) / 1'000'000;
    const qint64 offsetSecs = offsetMs / 1000;
    const std::int64_t offsetNs = offsetMs * 1'000'000;
    emit offsetMeasured(offsetNs, ErrorBoundNs);
    setClock({offsetNs, arrival, ErrorBoundNs, true,
        QStringLiteral("      the PC clock differs from the server by %1 s (whole seconds)")
            .arg(offsetSecs > 0 ? QStringLiteral("+%1").arg(offsetSecs) : QString::number(offsetSecs))});
}
