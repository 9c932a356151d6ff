#include "ntp_client.h"

#include "host_services.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// A reply is one header plus whatever extension fields a server adds; more is cut off unread.
constexpr qint64 LongestReadDatagram = 1024;

std::int64_t systemClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Milliseconds to a tenth, "+372.1" with signed, "0.3" without.
QString msText(std::int64_t ns, bool withSign)
{
    const auto tenths = static_cast<std::int64_t>(std::llround(static_cast<double>(ns) / 100'000.0));
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    const QString sign = tenths < 0 ? QStringLiteral("-") : (withSign ? QStringLiteral("+") : QString());
    return sign + QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
}

QString measurementText(const NtpPacket::Sample &sample)
{
    return QStringLiteral("offset %1 ms, delay %2 ms")
        .arg(msText(sample.offsetNs, true), msText(sample.delayNs, false));
}

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3) + QStringLiteral(" s");
}

} // namespace

NtpClient::NtpClient(QObject *parent)
    : QObject(parent)
    , socket_(new QUdpSocket(this))
    , nextQuery_(new QTimer(this))
    , replyLimit_(new QTimer(this))
    , wallClock_(systemClockNs)
{
    nextQuery_->setSingleShot(true);
    replyLimit_->setSingleShot(true);
    // A coarse timer may fire a little early, and the spacing a server asks for is a minimum.
    nextQuery_->setTimerType(Qt::PreciseTimer);
    connect(nextQuery_, &QTimer::timeout, this, [this] {
        if (waiting_)
            replyTimedOut();
        if (running_)
            sendQuery();
    });
    connect(replyLimit_, &QTimer::timeout, this, &NtpClient::replyTimedOut);
    connect(socket_, &QUdpSocket::connected, this, [this] {
        log(QStringLiteral("   asking %1, port %2").arg(address_.toString()).arg(serverPort_));
        sendQuery();
    });
    connect(socket_, &QUdpSocket::readyRead, this, &NtpClient::readReplies);
    connect(socket_, &QUdpSocket::errorOccurred, this, &NtpClient::socketFailed);
}

NtpClient::~NtpClient() = default;

void NtpClient::start(const QString &server)
{
    dropExchange();
    emit logCleared();
    log(QStringLiteral("target: ") + server);
    log(QStringLiteral("opening connection"));
    running_ = true;
    const int exchange = exchange_;
    QHostInfo::lookupHost(server, this, [this, exchange](const QHostInfo &info) {
        lookedUp(exchange, info.addresses(), info.errorString());
    });
}

void NtpClient::closeConnection()
{
    dropExchange();
}

void NtpClient::lookedUp(int exchange, const QList<QHostAddress> &addresses, const QString &error)
{
    if (exchange != exchange_ || !running_)
        return;
    if (addresses.isEmpty()) {
        running_ = false;
        log(QStringLiteral("   error received: ") + error);
        fail();
        return;
    }
    // IPv4 first: a host with both is far more often reachable over it.
    const auto v4 = std::find_if(addresses.begin(), addresses.end(),
        [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    address_ = v4 != addresses.end() ? *v4 : addresses.first();
    // A connected socket only takes datagrams from the server's address and port.
    socket_->connectToHost(address_, serverPort_);
}

void NtpClient::sendQuery()
{
    ++sent_;
    // A reply that has not come by the next query's turn is given up: one query waits at a time.
    limitMs_ = replyTimeoutMs_;
    if (sent_ < sampleCount_) {
        nextQuery_->start(sampleIntervalMs_);
        limitMs_ = std::min(limitMs_, sampleIntervalMs_);
    }
    replyLimit_->start(limitMs_);
    const std::int64_t now = wallClock_();
    const std::uint64_t timestamp = NtpPacket::timestampFromUnixNs(now);
    waiting_ = Query {sent_, timestamp, now};
    socket_->write(NtpPacket::request(timestamp));
}

void NtpClient::readReplies()
{
    for (int read = 0; read < DatagramsPerWakeUp && running_ && socket_->hasPendingDatagrams(); ++read) {
        const std::int64_t receivedNs = wallClock_();
        const QNetworkDatagram datagram = socket_->receiveDatagram(LongestReadDatagram);
        if (!datagram.isValid())
            break;
        if (datagram.senderAddress().isEqual(address_, QHostAddress::TolerantConversion)
            && datagram.senderPort() == serverPort_)
            handleReply(datagram.data(), receivedNs);
    }
}

void NtpClient::handleReply(const QByteArray &bytes, std::int64_t receivedNs)
{
    const auto refuse = [this](const QString &why) {
        if (++refusals_ <= RefusalLinesInFull)
            log(QStringLiteral("      reply refused: ") + why);
    };
    if (!waiting_) {
        refuse(QStringLiteral("no query is waiting for one"));
        return;
    }
    const Query query = *waiting_;
    const NtpPacket::Reply reply
        = NtpPacket::checkReply(bytes, query.transmitTimestamp, query.sentNs, receivedNs);
    if (const auto *rejection = std::get_if<NtpPacket::Rejection>(&reply)) {
        refuse(rejection->reason);
        if (!rejection->answersTheQuery())
            return; // the true answer may still come
        waiting_.reset();
        replyLimit_->stop();
        if (rejection->asksToBackOff()) {
            log(QStringLiteral("   the server asks to back off: no more queries to it now"));
            backedOff_ = true;
        }
        queryEnded();
        return;
    }
    const auto &sample = std::get<NtpPacket::Sample>(reply);
    waiting_.reset();
    replyLimit_->stop();
    QString line = QStringLiteral("      reply %1: ").arg(query.number) + measurementText(sample)
        + QStringLiteral(", stratum %1").arg(sample.stratum);
    const QString source = NtpPacket::sourceName(sample.stratum, sample.referenceId);
    if (!source.isEmpty())
        line += QStringLiteral(" (") + source + QLatin1Char(')');
    log(line);
    samples_.push_back({query.number, sample});
    queryEnded();
}

void NtpClient::replyTimedOut()
{
    if (!waiting_)
        return;
    log(QStringLiteral("      reply %1: none within %2").arg(waiting_->number).arg(secondsText(limitMs_)));
    waiting_.reset();
    replyLimit_->stop();
    queryEnded();
}

void NtpClient::socketFailed()
{
    if (!running_)
        return;
    log(QStringLiteral("   error received: ") + socket_->errorString());
    waiting_.reset();
    finish();
}

// The next query waits for its timer; after the last one, or when the server said stop, the
// exchange is over.
void NtpClient::queryEnded()
{
    if (backedOff_ || sent_ >= sampleCount_)
        finish();
}

void NtpClient::finish()
{
    nextQuery_->stop();
    replyLimit_->stop();
    running_ = false;
    socket_->abort();
    if (refusals_ > RefusalLinesInFull)
        log(QStringLiteral("   %1 more replies refused").arg(refusals_ - RefusalLinesInFull));
    log(QStringLiteral("   sockets closed"));
    if (samples_.empty()) {
        fail();
        return;
    }
    const auto best = std::min_element(samples_.begin(), samples_.end(),
        [](const Numbered &a, const Numbered &b) { return a.sample.delayNs < b.sample.delayNs; });
    log(QStringLiteral("   best: reply %1 of %2, ").arg(best->number).arg(sent_)
        + measurementText(best->sample));
    setClock(best->sample);
}

void NtpClient::setClock(const NtpPacket::Sample &best)
{
    log(QStringLiteral("      calling SetSystemTime"));
    const int exchange = exchange_;
    host().changeClock(
        ClockChange::stepBy(best.offsetNs), this, [this, exchange](const ClockChangeResult &result) {
            if (exchange != exchange_)
                return; // a newer exchange owns the log now
            if (result.set) {
                log(QStringLiteral("clock synchronized successfully."));
                emit successLogged();
            } else {
                log(QStringLiteral("      clock not set: ") + result.reason);
                log(QStringLiteral("SetSystemTime failed. Clock not synchronized"));
            }
        });
}

void NtpClient::fail()
{
    log(QStringLiteral("No valid time received. Clock not synchronised"));
}

void NtpClient::dropExchange()
{
    ++exchange_;
    running_ = false;
    nextQuery_->stop();
    replyLimit_->stop();
    socket_->abort();
    address_.clear();
    sent_ = 0;
    waiting_.reset();
    backedOff_ = false;
    refusals_ = 0;
    samples_.clear();
}

void NtpClient::log(const QString &line)
{
    emit lineLogged(line);
}
