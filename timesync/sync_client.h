#pragma once

#include "clock_change.h"
#include "step_limit.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>

// What the Time-protocol and the NTP client share: one exchange at a time with the server the
// operator picked, every step a line of the sync log, and the clock set from the server's answer
// within the step limit. Exchanges are numbered, so an answer that comes after its exchange was
// dropped or started over (a lookup, the operator's word, the clock setter's reply) is dropped too.
class SyncClient : public QObject
{
    Q_OBJECT
public:
    ~SyncClient() override;

    // Starts over with a new exchange: clears the log, drops any exchange under way without a word
    // and starts asking the server.
    // An automatic exchange never steps the clock by more than 1000 s; the operator's is asked first.
    void start(const QString &server, SyncTrigger trigger = SyncTrigger::Operator);
    // Drops the exchange, whatever its state; nothing of it is logged or set afterwards.
    void closeConnection();
    // True while the exchange talks to the server.
    [[nodiscard]] virtual bool isRunning() const = 0;
    // True until the exchange's outcome is known: while it talks to the server, and while the step
    // it found waits for the operator's word or the clock setter's answer.
    [[nodiscard]] bool busy() const { return isRunning() || settling_ == exchange_; }

signals:
    void logCleared();
    void lineLogged(const QString &line);
    // The line just logged says why the exchange may end without setting the clock: a refused
    // reply, a step the limit stopped, the setter's refusal. A display with room for little shows it
    // beside the last line.
    void reasonLogged(const QString &line);
    // The success line has just been logged; the log scrolls it to the top.
    void successLogged();

protected:
    // How the clock is to change after an exchange, and what the step limit is told about it.
    struct ClockStep
    {
        ClockChange change;
        std::int64_t offsetNs = 0; // the server against the PC clock
        QDateTime serverUtc; // the server's time, for the operator's question
        QString notSetNote; // a line of the protocol's own after the reason the clock was not set
    };

    explicit SyncClient(QObject *parent);

    // The first half of start(): drops any exchange under way, clears the log and names the server.
    void startOver(const QString &server, SyncTrigger trigger);
    // The protocol's part of dropping an exchange: its sockets, timers and replies.
    virtual void dropExchange() = 0;
    // The protocol's part of starting one, once the log names the server: connect, or look it up.
    virtual void beginExchange() = 0;

    // The exchange under way; a callback that kept an older number belongs to no log.
    [[nodiscard]] int exchange() const { return exchange_; }
    [[nodiscard]] const QString &server() const { return server_; }
    void log(const QString &line);
    // Logs a line that says why the clock may not be set (see reasonLogged).
    void logReason(const QString &line);
    // Sets the clock as the step says once the step limit allows it, and logs how that went.
    void setClock(const ClockStep &step);

private:
    void changeClock(const ClockStep &step);

    // Logs the exchange's last line about the clock: nothing waits any longer.
    void settle(const QString &line);

    int exchange_ = 0;
    int settling_ = -1; // the exchange whose clock step waits for its answer
    QString server_;
    SyncTrigger trigger_ = SyncTrigger::Operator;
};
