#pragma once

#include "sync_client.h"
#include "system_time.h"
#include "time_server_connection.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QTimer;

// One Time-protocol (RFC 868) exchange at a time with the server the operator picked: connect to
// port 37, collect the four bytes the server sends before it closes, set the PC clock from them.
// Every step is reported as a log line; the main window shows them in its sync log.
class TimeSyncClient : public SyncClient
{
    Q_OBJECT
public:
    // The reply keeps at most this many bytes: enough to tell a reply that is too long from a
    // valid one, however much a misbehaving server sends.
    static constexpr int KeptReplyBytes = 8;
    // Every arrival has a data line of its own, however many arrive, as long as they come no faster
    // than a person could read them: DataLinesInBurst lines at once, and one more for every
    // DataLineIntervalMs since. Only a server that sends faster than that, which no Time server does,
    // has its arrivals added up, one line per interval, so a server that streams cannot flood the
    // log: the exchange's time limit ends it after at most a few hundred lines.
    static constexpr int DataLinesInBurst = 8;
    static constexpr int DataLineIntervalMs = 100;
    // A reply counts whole seconds and the server sends it at any moment of its second: it is read
    // as the middle of that second, good to half a second either way, and to half the time the
    // exchange took on top, since the server read its clock somewhere in that time.
    static constexpr std::int64_t HalfSecondNs = 500'000'000;
    // An automatic sync steps the clock only when two replies, a spacing apart, agree this closely:
    // one wrong reply (a server restarting with its clock unset, a stray answer) moves nothing.
    static constexpr std::int64_t RepliesAgreeNs = 1'000'000'000;
    static inline const QString AskingAgainLine = QStringLiteral(
        "   an automatic sync steps the clock only on two replies that agree: asking again");

    explicit TimeSyncClient(QObject *parent = nullptr);
    ~TimeSyncClient() override;

    // True from the start of an exchange, including while it waits for the server's turn, until
    // its connection is closed.
    [[nodiscard]] bool isRunning() const override;
    [[nodiscard]] QByteArray serverReply() const { return reply_; }
    [[nodiscard]] TimeServerConnection *connection() const { return connection_; }

    // The server's port: the Time protocol's 37; tests point it at a server of their own.
    void setServerPort(quint16 port) { serverPort_ = port; }
    [[nodiscard]] quint16 serverPort() const { return serverPort_; }

private:
    // A new exchange connects; dropping one closes the connection, and no event of it arrives afterwards.
    void beginExchange() override;
    void dropExchange() override;

    // Connects once the server's turn has come: whoever asked it last, this program asks a server
    // at most once per its spacing.
    void connectWhenAllowed();
    void connectNow();

    // The connection's signals.
    void connected();
    void readReply(int bytesWaiting);
    void serverClosed();
    void displayError(TimeServerConnection::Error error);

    void logArrivals();
    void writeDataLine();
    void dataLineBack();
    void endArrivals();
    void setClockFromReply(const QByteArray &reply);
    // Asks the server once more in the same exchange, at its next turn.
    void askAgain();

    // What one reply says of the PC clock.
    struct Measurement
    {
        std::int64_t offsetNs = 0;
        std::int64_t errorBoundNs = 0;
        Moment arrival;
    };
    [[nodiscard]] Measurement measure(std::int64_t secondsSince1900) const;
    // True, with the exchange's last lines logged, when the first reply of an automatic exchange
    // does not bear out the second.
    bool disagrees(const Measurement &second);

    TimeServerConnection *connection_ = nullptr;
    QTimer *turn_ = nullptr; // runs while the exchange waits for the server's turn
    QString serverKey_; // the server as the etiquette knows it: name and port
    bool waitTold_ = false; // the log says this exchange waits for the server's turn
    QTimer *dataLineGate_ = nullptr; // gives back one data line per interval while any is used up
    int dataLinesLeft_ = DataLinesInBurst; // data lines that may be written at once
    qint64 unloggedBytes_ = 0;
    QByteArray reply_;
    std::optional<Moment> requested_; // when the connection was asked for: the server answers after
    std::optional<Moment> replyComplete_; // when the reply's fourth byte came
    std::optional<Measurement> firstReply_; // an automatic exchange's first, waiting to be borne out
    bool dataReceived_ = false; // the server sent something in this exchange
    quint16 serverPort_;
};
