#pragma once

#include "server_address.h"
#include "step_limit.h"
#include "sync_log.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ClockHealth;
class NtpClient;
class SyncClient;
class TimeSyncClient;

// The one clock synchronisation of the program, shared by every window that starts or follows one:
// the main window's button and its 24-hour timer, and the beacon monitor's "Time Sync.". It runs the
// exchange with the protocol the operator chose, keeps the lines of the exchange under way, and
// says when the clock was set. Windows show its log; none of them reads another window's.
class SyncSession : public QObject
{
    Q_OBJECT
public:
    enum class Protocol { Time, Ntp };

    // The line that ends every successful exchange, whatever the protocol.
    static constexpr const QString &SuccessLine = syncLog::SuccessLine;

    explicit SyncSession(QObject *parent = nullptr);
    ~SyncSession() override;

    // While a measured step waits for the operator's word or the setter's answer, a new start or
    // check only adds this line: a second measurement must never be applied on top of the first.
    static inline const QString WaitingLine = QStringLiteral(
        "   a clock change is waiting for an answer (the operator's, or authorisation); nothing new is "
        "measured until it has one");

    // Starts over with the current server ("host", "host:port", "[v6]:port") and protocol: any
    // exchange under way is dropped silently, unless its step is waiting for an answer.
    void start(SyncTrigger trigger = SyncTrigger::Operator);
    // Measures the clock with NTP against the current server and sets nothing; the log ends with the
    // offset, and the clock's health follows.
    void check();
    // True while an exchange is under way (a periodic check then waits for the next turn).
    [[nodiscard]] bool busy() const;
    // Drops any exchange under way; no line of it arrives afterwards.
    void stop();

    // The host the next exchange asks, as the operator typed or picked it.
    void setServer(const QString &server) { server_ = server; }
    [[nodiscard]] QString server() const { return server_; }

    // The protocol, remembered across runs in the user's settings.
    void setProtocol(Protocol protocol);
    [[nodiscard]] Protocol protocol() const { return protocol_; }

    // The lines written since the log was last cleared.
    [[nodiscard]] const QStringList &lines() const { return lines_; }
    [[nodiscard]] QString lastLine() const { return lines_.isEmpty() ? QString() : lines_.last(); }
    // The clock was set, or left alone as already right by the server's measure.
    [[nodiscard]] bool endedInSuccess() const
    {
        return lastLine() == SuccessLine || lastLine() == syncLog::AgreesLine;
    }
    // The newest line that tells how the exchange went, for a display with room for one line: hints
    // (see syncLog::HintPrefix) are passed over, and after a socket error its number and the
    // "sockets closed" that follow give way to the error's text. Empty while the log is.
    [[nodiscard]] QString outcomeLine() const;
    // Why the exchange ended without setting the clock, when the log ends so and a line said why
    // (a refused reply, a step too far, the setter's refusal); empty otherwise, and when that line
    // is the outcome line itself.
    [[nodiscard]] QString failureReason() const;

    // Empties the log, as after a success has been shown long enough.
    void clearLog();
    // Writes a line of the window's own (the panel's hints) into the log.
    void addLine(const QString &line);
    // Writes a line into the log that says why the clock may not be set (see failureReason()).
    void addReason(const QString &line);

    // Each protocol's client, for what only it has (the port it asks, NTP's number of queries); made
    // on first use.
    [[nodiscard]] TimeSyncClient *timeClient();
    [[nodiscard]] NtpClient *ntpClient();
    // What the syncs and checks found out about the clock, for the sign on the clock icon.
    [[nodiscard]] ClockHealth *health() const { return health_; }

signals:
    void logCleared();
    void lineLogged(const QString &line);
    // The success line has just been logged.
    void succeeded();

private:
    // The protocol's client, made (with its socket) the first time an exchange or a caller needs it.
    [[nodiscard]] SyncClient *client(Protocol protocol);
    // True, with a line in the log, while a step waits for its answer.
    bool stillWaiting();
    // The server as typed, or nothing, with the log saying why, when it cannot be read.
    std::optional<ServerAddress> readServer();

    // A client for each protocol, made on first use and kept: the check asks over NTP whatever the
    // choice, and an exchange under way ends on its own client when the operator changes the choice.
    std::array<SyncClient *, 2> clients_ {};
    ClockHealth *health_ = nullptr;
    QString server_;
    Protocol protocol_ = Protocol::Time;
    QStringList lines_;
    QString reason_; // the newest line that said why the clock may not be set
};

// The program's session, created on first use.
SyncSession &syncSession();
// Drops the session, so the next use starts afresh (tests begin each case so).
void resetSyncSession();
