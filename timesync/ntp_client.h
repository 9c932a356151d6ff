#pragma once

#include "ntp_packet.h"
#include "sync_client.h"

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QTimer;
class QUdpSocket;

// One NTP exchange at a time with the server the operator picked (SNTP, RFC 4330): a few queries
// a few seconds apart, each reply checked and logged as it comes, and the clock stepped by the offset
// the reply with the shortest round trip measured. The offset is added when the clock is set, not
// when it was measured, so the set time is as good as the measurement. Every step is a log line in
// the same style as the Time-protocol exchange, ending with the same success line.
class NtpClient : public SyncClient
{
    Q_OBJECT
public:
    // NIST asks every client for at most one query every 4 seconds; four queries are enough to find
    // one that crossed the network without queueing.
    static constexpr int DefaultSampleCount = 4;
    static constexpr int DefaultSampleIntervalMs = 4000;
    static constexpr int DefaultReplyTimeoutMs = 2000;
    // Two replies agree when their offsets differ by no more than their round trips allow (each
    // offset is within half its round trip of the truth) plus this margin, which covers the PC
    // clock's drift over the exchange's 12 s (even a poor 500 ppm is 6 ms) and the server's reading.
    static constexpr int AgreementMarginMs = 10;
    // Refused replies are logged one by one up to this many; a peer that floods is then only counted.
    static constexpr int RefusalLinesInFull = 8;
    // Datagrams read per wake-up, so a flood cannot hold the event loop.
    static constexpr int DatagramsPerWakeUp = 16;
    // A step is made only on this many valid replies that agree; a check may report one.
    static constexpr int MinimumRepliesForAStep = 2;

    explicit NtpClient(QObject *parent = nullptr);
    ~NtpClient() override;

    // The same exchange as start(), with the same checks, that only measures: it ends with an offset
    // line and measured(), or with failed(), and never changes the clock.
    void check(const QString &server, std::optional<quint16> port = std::nullopt);

    // True from start() or check() until the server has given its last answer.
    [[nodiscard]] bool isRunning() const override { return running_; }
    void setServerPort(quint16 port) { serverPort_ = port; }
    // The address the exchange asks, once the server's name is looked up; kept when it ends.
    [[nodiscard]] const QHostAddress &address() const { return address_; }
    void setSampleCount(int count) { sampleCount_ = std::max(1, count); }
    void setSampleIntervalMs(int ms) { sampleIntervalMs_ = std::max(0, ms); }
    void setReplyTimeoutMs(int ms) { replyTimeoutMs_ = std::max(1, ms); }

signals:
    // A check's outcome: the best reply of `samples` valid ones, or no usable reply at all.
    void measured(const NtpPacket::Sample &best, int samples);
    void failed();

private:
    // The query whose answer is awaited.
    struct Query
    {
        int number = 0; // from 1
        std::uint64_t transmitTimestamp = 0;
        std::int64_t sentNs = 0;
    };
    struct Numbered
    {
        int number = 0;
        NtpPacket::Sample sample;
        Moment arrival;
    };

    // A new exchange looks the server up and then queries it.
    void beginExchange() override;
    void dropExchange() override;
    void lookedUp(int exchange, const QList<QHostAddress> &addresses, const QString &error);
    void queryWhenAllowed();
    void sendQuery();
    void readReplies();
    void handleReply(const QByteArray &bytes, std::int64_t receivedNs);
    void backOff(const NtpPacket::Rejection &kiss);
    void replyTimedOut();
    void socketFailed();
    void queryEnded();
    void finish();
    void fail();
    [[nodiscard]] std::int64_t nowNs() const;
    [[nodiscard]] bool usesKernelStamps() const;

    QUdpSocket *socket_ = nullptr;
    QTimer *nextQuery_ = nullptr;
    QTimer *replyLimit_ = nullptr;
    quint16 serverPort_ = NtpPacket::Port;
    int sampleCount_ = DefaultSampleCount;
    int sampleIntervalMs_ = DefaultSampleIntervalMs;
    int replyTimeoutMs_ = DefaultReplyTimeoutMs;

    // The exchange under way.
    bool running_ = false;
    bool checkOnly_ = false; // it only measures the clock
    QHostAddress address_;
    QString serverKey_; // address and port, as the server's etiquette is kept
    int sent_ = 0;
    int limitMs_ = 0; // how long the waiting query waits
    std::optional<Query> waiting_;
    std::optional<Query> lapsed_; // the last query given up: a kiss-o'-death to it still counts
    quint16 port_ = NtpPacket::Port; // the port this exchange asks
    bool backedOff_ = false;
    int refusals_ = 0;
    std::vector<Numbered> samples_;
};
