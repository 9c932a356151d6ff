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
    // A reply counts whole seconds and the server sends it at any moment of its second: the time
    // set is good to a second, no better.
    static constexpr std::int64_t ErrorBoundNs = 1'000'000'000;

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

    TimeServerConnection *connection_ = nullptr;
    QTimer *turn_ = nullptr; // runs while the exchange waits for the server's turn
    QString serverKey_; // the server as the etiquette knows it: name and port
    bool waitTold_ = false; // the log says this exchange waits for the server's turn
    QTimer *dataLineGate_ = nullptr; // gives back one data line per interval while any is used up
    int dataLinesLeft_ = DataLinesInBurst; // data lines that may be written at once
    qint64 unloggedBytes_ = 0;
    QByteArray reply_;
    std::optional<Moment> replyComplete_; // when the reply's fourth byte came
    bool dataReceived_ = false; // the server sent something in this exchange
    quint16 serverPort_;
};
