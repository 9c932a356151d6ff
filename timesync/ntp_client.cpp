#include "ntp_client.h"

#include "receive_time.h"
#include "server_etiquette.h"
#include "sync_log.h"
#include "wall_clock.h"

#include <QDateTime>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A reply is one header plus whatever extension fields a server adds; more is cut off unread.
constexpr qint64 LongestReadDatagram = 1024;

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

// Which way the clock is off, for the check's last line; nothing when it is not off at all.
QString directionText(std::int64_t ns)
{
    if (std::llround(static_cast<double>(ns) / 100'000.0) == 0)
        return {};
    return ns < 0 ? QStringLiteral(" (this clock is ahead)") : QStringLiteral(" (this clock is behind)");
}

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3) + QStringLiteral(" s");
}

} // namespace

NtpClient::NtpClient(QObject *parent)
    : SyncClient(parent)
    , socket_(new QUdpSocket(this))
    , nextQuery_(new QTimer(this))
    , replyLimit_(new QTimer(this))
{
    nextQuery_->setSingleShot(true);
    replyLimit_->setSingleShot(true);
    // A coarse timer may fire a little early, and the spacing a server asks for is a minimum.
    nextQuery_->setTimerType(Qt::PreciseTimer);
    connect(nextQuery_, &QTimer::timeout, this, [this] {
        if (waiting_)
            replyTimedOut();
        if (running_)
            queryWhenAllowed();
    });
    connect(replyLimit_, &QTimer::timeout, this, &NtpClient::replyTimedOut);
    connect(socket_, &QUdpSocket::connected, this, [this] {
        log(QStringLiteral("   asking %1, port %2").arg(address_.toString()).arg(port_));
        if (usesKernelStamps())
            ReceiveTime::enable(socket_->socketDescriptor());
        queryWhenAllowed();
    });
    connect(socket_, &QUdpSocket::readyRead, this, &NtpClient::readReplies);
    connect(socket_, &QUdpSocket::errorOccurred, this, &NtpClient::socketFailed);
}

NtpClient::~NtpClient() = default;

void NtpClient::check(const QString &server, std::optional<quint16> port)
{
    startOver(server, SyncTrigger::Automatic, port);
    checkOnly_ = true;
    beginExchange();
}

void NtpClient::beginExchange()
{
    running_ = true;
    port_ = namedPort().value_or(serverPort_);
    const int current = exchange();
    QHostInfo::lookupHost(server(), this,
        [this, current](const QHostInfo &info) { lookedUp(current, info.addresses(), info.errorString()); });
}

void NtpClient::lookedUp(int exchange, const QList<QHostAddress> &addresses, const QString &error)
{
    if (exchange != this->exchange() || !running_)
        return;
    if (addresses.isEmpty()) {
        running_ = false;
        logReason(syncLog::ErrorPrefix + error);
        fail();
        return;
    }
    // IPv4 first: a host with both is far more often reachable over it.
    const auto v4 = std::find_if(addresses.begin(), addresses.end(),
        [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    address_ = v4 != addresses.end() ? *v4 : addresses.first();
    serverKey_ = QStringLiteral("%1:%2").arg(address_.toString()).arg(port_);
    if (const std::optional<ServerEtiquette::Refusal> refusal = serverEtiquette().refusal(serverKey_)) {
        running_ = false;
        logReason(QStringLiteral("   not asking %1: it refused this client earlier (%2); it is not asked again "
                           "before %3 UTC")
                .arg(address_.toString(), refusal->why,
                    refusal->until.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        fail();
        return;
    }
    // A turn far off, after a RATE or a query by another run, is not waited for: a check from cron
    // would hang for minutes. The operator learns when to try again.
    if (const qint64 waitMs = serverEtiquette().waitMs(serverKey_); waitMs > ServerEtiquette::LongestWaitMs) {
        running_ = false;
        logReason(serverEtiquette().notNowLine(serverKey_, address_.toString(), waitMs));
        fail();
        return;
    }
    // A connected socket only takes datagrams from the server's address and port.
    socket_->connectToHost(address_, port_);
}

// Whoever asked the server last, this exchange or another, the server hears from this program at
// most once per its spacing: a query that comes too soon waits for its turn.
void NtpClient::queryWhenAllowed()
{
    const qint64 waitMs = serverEtiquette().waitMs(serverKey_);
    if (waitMs <= 0) {
        sendQuery();
        return;
    }
    // Within an exchange the queries are spaced by the interval anyway; a wait worth a word is one
    // at the start, after another exchange's query, or one that RATE made longer.
    if (sent_ == 0 || waitMs > 100)
        log(serverEtiquette().waitLine(serverKey_, waitMs));
    nextQuery_->start(int(waitMs));
}

void NtpClient::sendQuery()
{
    serverEtiquette().queried(serverKey_);
    ++sent_;
    // A reply that has not come by the next query's turn is given up: one query waits at a time.
    limitMs_ = replyTimeoutMs_;
    if (sent_ < sampleCount_) {
        nextQuery_->start(sampleIntervalMs_);
        limitMs_ = std::min(limitMs_, sampleIntervalMs_);
    }
    replyLimit_->start(limitMs_);
    // The transmit field tells the server nothing of this clock: it is random, and the reply must
    // echo it, which a forger who cannot see the query has no way to guess.
    const std::uint64_t timestamp = QRandomGenerator::system()->generate64();
    const std::int64_t now = nowNs();
    waiting_ = Query {sent_, timestamp, now};
    socket_->write(NtpPacket::request(timestamp));
}

void NtpClient::readReplies()
{
    for (int read = 0; read < DatagramsPerWakeUp && running_ && socket_->hasPendingDatagrams(); ++read) {
        // The reply arrived when the kernel stamped it, however long the UI thread was busy since. The
        // stamp's age is taken first and the clock read after it: a pause between the two readings then
        // only lengthens the round trip, never moves the arrival before the server's answer.
        const std::int64_t ageNs = usesKernelStamps()
            ? ReceiveTime::ageOfNextDatagramNs(socket_->socketDescriptor()).value_or(0)
            : 0;
        const std::int64_t receivedNs = nowNs() - ageNs;
        const QNetworkDatagram datagram = socket_->receiveDatagram(LongestReadDatagram);
        if (!datagram.isValid())
            break;
        if (datagram.senderAddress().isEqual(address_, QHostAddress::TolerantConversion)
            && datagram.senderPort() == port_)
            handleReply(datagram.data(), receivedNs);
    }
}

void NtpClient::handleReply(const QByteArray &bytes, std::int64_t receivedNs)
{
    const auto refuse = [this](const QString &why) {
        if (++refusals_ <= RefusalLinesInFull)
            logReason(QStringLiteral("      reply refused: ") + why);
    };
    // A server that asks to be left alone is heeded even when it answers a query given up already.
    if (lapsed_) {
        const NtpPacket::Reply late
            = NtpPacket::checkReply(bytes, lapsed_->transmitTimestamp, lapsed_->sentNs, receivedNs);
        if (const auto *kiss = std::get_if<NtpPacket::Rejection>(&late); kiss && kiss->asksToBackOff()) {
            lapsed_.reset();
            refuse(kiss->reason);
            backOff(*kiss);
            finish();
            return;
        }
    }
    if (!waiting_) {
        refuse(QStringLiteral("no query is waiting for one"));
        return;
    }
    const Query query = *waiting_;
    const Moment arrival = Moment::now();
    const NtpPacket::Reply reply
        = NtpPacket::checkReply(bytes, query.transmitTimestamp, query.sentNs, receivedNs);
    if (const auto *rejection = std::get_if<NtpPacket::Rejection>(&reply)) {
        refuse(rejection->reason);
        if (!rejection->answersTheQuery())
            return; // the true answer may still come
        waiting_.reset();
        replyLimit_->stop();
        if (rejection->asksToBackOff())
            backOff(*rejection);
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
    samples_.push_back({query.number, sample, arrival});
    queryEnded();
}

void NtpClient::backOff(const NtpPacket::Rejection &kiss)
{
    log(QStringLiteral("   the server asks to back off: no more queries to it now"));
    backedOff_ = true;
    // The exchange's last word before the sockets close, and so a check's reason: it names the kiss.
    const QString lead = QStringLiteral("   kiss-o'-death ") + kiss.backOffCode() + QStringLiteral(": ");
    if (kiss.kind == NtpPacket::Rejection::Kind::KissRate) {
        serverEtiquette().slowDown(serverKey_);
        log(lead
            + QStringLiteral("from now on it is asked at most once every %1 s")
                  .arg(serverEtiquette().spacingMs(serverKey_) / 1000.0, 0, 'g', 4));
    } else {
        serverEtiquette().refuse(serverKey_, kiss.reason);
        log(lead
            + QStringLiteral("it is not asked again for %1 hours")
                  .arg(ServerEtiquette::RefusalLastsSecs / 3600));
    }
}

void NtpClient::replyTimedOut()
{
    if (!waiting_)
        return;
    logReason(QStringLiteral("      reply %1: none within %2").arg(waiting_->number).arg(secondsText(limitMs_)));
    lapsed_ = waiting_;
    waiting_.reset();
    replyLimit_->stop();
    queryEnded();
}

void NtpClient::socketFailed()
{
    if (!running_)
        return;
    logReason(syncLog::ErrorPrefix + socket_->errorString());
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
    log(syncLog::SocketsClosed);
    if (samples_.empty()) {
        fail();
        return;
    }
    // Every offset lies within half its round trip of the truth, so the spans [offset - delay / 2,
    // offset + delay / 2] of honest replies overlap. Replies that don't overlap say the server (or
    // something between) is not to be trusted with the clock, and none of them is taken.
    std::int64_t lowest = samples_.front().sample.offsetNs;
    std::int64_t highest = lowest;
    std::int64_t latestStart = std::numeric_limits<std::int64_t>::min();
    std::int64_t earliestEnd = std::numeric_limits<std::int64_t>::max();
    for (const Numbered &n : samples_) {
        lowest = std::min(lowest, n.sample.offsetNs);
        highest = std::max(highest, n.sample.offsetNs);
        latestStart = std::max(latestStart, n.sample.offsetNs - n.sample.delayNs / 2);
        earliestEnd = std::min(earliestEnd, n.sample.offsetNs + n.sample.delayNs / 2);
    }
    if (latestStart - earliestEnd > std::int64_t {AgreementMarginMs} * 1'000'000) {
        logReason(QStringLiteral("   the replies disagree: offsets from %1 to %2 ms, a spread of %3 ms, more than "
                           "their round trips and a %4 ms margin allow")
                .arg(msText(lowest, true), msText(highest, true), msText(highest - lowest, false))
                .arg(AgreementMarginMs));
        fail();
        return;
    }
    const auto best = std::min_element(samples_.begin(), samples_.end(),
        [](const Numbered &a, const Numbered &b) { return a.sample.delayNs < b.sample.delayNs; });
    log(QStringLiteral("   best: reply %1 of %2, ").arg(best->number).arg(sent_)
        + measurementText(best->sample));
    const NtpPacket::Sample sample = best->sample;
    const Moment measuredAt = best->arrival;
    const int replies = int(samples_.size());
    const int current = exchange();
    // Whoever follows the measurement (the drift) adds its lines before the last one.
    emit offsetMeasured(sample.offsetNs, sample.errorBoundNs());
    if (current != exchange())
        return;
    if (checkOnly_) {
        emit measured(sample, replies);
        if (current != exchange())
            return;
        log((syncLog::CheckedPrefix + QStringLiteral("offset %1 ms%2, not set."))
                .arg(msText(sample.offsetNs, true), directionText(sample.offsetNs)));
        return;
    }
    // One reply may be wrong without anything showing it; two that agree are needed to move the clock.
    if (replies < MinimumRepliesForAStep) {
        logReason(QStringLiteral("   only %1 valid reply: the clock is stepped only when at least %2 replies agree")
                .arg(replies)
                .arg(MinimumRepliesForAStep));
        log(QStringLiteral("Too few replies. ") + syncLog::NotSynchronised);
        return;
    }
    // The offset is added to the clock's reading when it is set.
    setClock({sample.offsetNs, measuredAt, sample.errorBoundNs(), false, QString()});
}

void NtpClient::fail()
{
    log(QStringLiteral("No valid time received. ") + syncLog::NotSynchronised);
    emit failed();
}

// The four timestamps are read from the program's wall clock, in ns since 1970-01-01 UTC. Only the
// system's own clock matches the kernel's stamps; with a stand-in, replies are timed by it alone.
std::int64_t NtpClient::nowNs() const
{
    return wallClock().nowNs();
}

bool NtpClient::usesKernelStamps() const
{
    return wallClock().isSystemClock();
}

void NtpClient::dropExchange()
{
    running_ = false;
    checkOnly_ = false;
    nextQuery_->stop();
    replyLimit_->stop();
    socket_->abort();
    address_.clear();
    serverKey_.clear();
    sent_ = 0;
    waiting_.reset();
    lapsed_.reset();
    backedOff_ = false;
    refusals_ = 0;
    samples_.clear();
}
