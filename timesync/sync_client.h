#pragma once

#include "clock_change.h"
#include "step_limit.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

// What the Time-protocol and the NTP client share: one exchange at a time with the server the
// operator picked, every step a line of the sync log, and the clock set from the server's answer
// within the step limit. Exchanges are numbered, so an answer that comes after its exchange was
// dropped or started over (a lookup, the operator's word, the clock setter's reply) is dropped too.
class SyncClient : public QObject
{
    Q_OBJECT
public:
    ~SyncClient() override;

    // How far the time of day may have moved against the clock that never jumps between a
    // measurement and the step made from it: more, and somebody changed the clock in between.
    static constexpr std::int64_t ClockChangedAfterNs = 5'000'000;
    // The refusal of a step measured before the clock was changed.
    static inline const QString ClockChangedLine
        = QStringLiteral("   the clock was changed while waiting; measure again");

    // Starts over with a new exchange: clears the log, drops any exchange under way without a word
    // and starts asking the server, at `port` when one is given, else at the protocol's own.
    // An automatic exchange never steps the clock by more than 1000 s; the operator's is asked first.
    void start(const QString &server, SyncTrigger trigger = SyncTrigger::Operator,
        std::optional<quint16> port = std::nullopt);
    // Drops the exchange, whatever its state; nothing of it is logged or set afterwards.
    void closeConnection();
    // True while the exchange talks to the server.
    [[nodiscard]] virtual bool isRunning() const = 0;
    // True until the exchange's outcome is known: while it talks to the server, and while the step
    // it found waits for the operator's word or the clock setter's answer.
    [[nodiscard]] bool busy() const { return isRunning() || settling(); }
    // True while the step an exchange found waits for the operator's word or the setter's answer.
    [[nodiscard]] bool settling() const { return settling_ == exchange_; }

signals:
    void logCleared();
    void lineLogged(const QString &line);
    // Every measurement of the clock, whether it is set from it or not: positive offsets say the
    // clock is behind; the truth lies within errorBoundNs of the offset.
    void offsetMeasured(std::int64_t offsetNs, std::int64_t errorBoundNs);
    // The clock has been set; it is now right to within errorBoundNs. A precise setting (NTP's)
    // starts the drift afresh; a coarse one (a Time-protocol reply, good to half a second) tells
    // nothing of it.
    void clockSet(std::int64_t errorBoundNs, bool precise);
    // A change the setter had given up waiting for was made after all: the clock moved, and nobody
    // has measured it since.
    void clockChangedLate();
    // The line just logged says why the exchange may end without setting the clock: a refused
    // reply, a step the limit stopped, the setter's refusal. A display with room for little shows it
    // beside the last line.
    void reasonLogged(const QString &line);
    // The success line has just been logged; the log scrolls it to the top.
    void successLogged();

protected:
    // How the clock is to change after an exchange, and what the step limit is told about it.
    // When a measurement was made: the clock that never jumps, and how far the time of day stood
    // from it.
    struct Moment
    {
        std::int64_t monotonicNs = 0;
        std::int64_t distanceNs = 0;

        [[nodiscard]] static Moment now();
    };
    struct ClockStep
    {
        std::int64_t offsetNs = 0; // the server against the PC clock
        Moment measured;
        std::int64_t errorBoundNs = 0;
        // NTP's steps are relative; a Time-protocol reply names the time to set, which is worked
        // out from the offset when the clock is set.
        bool setsTimeOfDay = false;
        QString notSetNote; // a line of the protocol's own after the reason the clock was not set
    };

    explicit SyncClient(QObject *parent);

    // The first half of start(): drops any exchange under way, clears the log and names the server.
    void startOver(const QString &server, SyncTrigger trigger, std::optional<quint16> port = std::nullopt);
    // The protocol's part of dropping an exchange: its sockets, timers and replies.
    virtual void dropExchange() = 0;
    // The protocol's part of starting one, once the log names the server: connect, or look it up.
    virtual void beginExchange() = 0;

    // The exchange under way; a callback that kept an older number belongs to no log.
    [[nodiscard]] int exchange() const { return exchange_; }
    [[nodiscard]] const QString &server() const { return server_; }
    // The port the operator named with the server, if any.
    [[nodiscard]] std::optional<quint16> namedPort() const { return port_; }
    [[nodiscard]] SyncTrigger trigger() const { return trigger_; }
    void log(const QString &line);
    // Logs a line that says why the clock may not be set (see reasonLogged).
    void logReason(const QString &line);
    // Sets the clock as the step says once the step limit allows it, and logs how that went.
    void setClock(const ClockStep &step);
    // Ends the exchange without a step: the server agrees with the PC clock as closely as its
    // answer can tell, so the clock is as right as this server can make it.
    void agree();

private:
    void changeClock(const ClockStep &step);
    // The setter's answer to a change it had already reported as late.
    void lateAnswer(const ClockChangeResult &result);

    // Logs the exchange's last line about the clock: nothing waits any longer.
    void settle(const QString &line);
    // Closes the operator's question, if one is open.
    void closeQuestion();

    int exchange_ = 0;
    std::optional<quint16> port_;
    QPointer<QObject> question_; // owns the operator's question while it is open
    int settling_ = -1; // the exchange whose clock step waits for its answer
    QString server_;
    SyncTrigger trigger_ = SyncTrigger::Operator;
};
