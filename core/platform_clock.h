#pragma once

#include "clock_change.h"

class QObject;

// Changes the PC clock: the one place that talks to the operating system's clock. Never blocks;
// `done` hears the outcome on the UI thread, unless `receiver` is gone by then.
void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done);

#ifndef _WIN32

#include <QDBusConnection>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class QThread;
class QTimer;
class TimedatedConversation;

// Sets the clock on Linux. Where a time service keeps the clock (the kernel says so, or timedated's
// network time is on, or it finds the clock synchronised) it sets nothing and says so. Otherwise it
// sets the clock itself, by the offset measured when the change was asked for; without the
// privilege to, it asks systemd-timedated over D-Bus, which may open an authorisation prompt.
// Without a system bus or timedated, the program that may set the clock still does. Every word with the bus (connecting, reading a property, the call) happens on a thread
// of its own, so a bus that hangs never stops the clock, the caption or the monitor; the answer
// comes back by event. One change at a time: while one may still be applied, another is refused at
// once, so prompts never stack and a slow timedated never applies two steps.
class TimedatedClock : public QObject
{
public:
    // Sets CLOCK_REALTIME as the change says, reading the clock right before a step; answers 0 or
    // the errno value. Injected, so tests never touch the real clock.
    using DirectSetter = std::function<int(const ClockChange &)>;
    // Opens the bus timedated is asked on; called on the bus thread, where it may block.
    using BusOpener = std::function<QDBusConnection()>;
    // True where a time service keeps the clock (a read-only adjtimex); injected for the tests.
    using ServiceKeepsTime = std::function<bool()>;

    // How long the answer to a change may take before the operator hears that it has not come:
    // the person at the prompt may be slow to answer. timedated's answer is still awaited after.
    static constexpr int DefaultAnswerTimeoutMs = 5 * 60'000;
    // How long the bus may take to accept the connection.
    static constexpr int DefaultBusTimeoutMs = 10'000;

    TimedatedClock(BusOpener openBus, DirectSetter direct, ServiceKeepsTime serviceKeepsTime = {},
        QObject *parent = nullptr);
    // With a bus already open (tests on a private bus).
    TimedatedClock(QDBusConnection bus, DirectSetter direct, QObject *parent = nullptr);
    ~TimedatedClock() override;

    void change(const ClockChange &change, QObject *receiver, ClockChangeDone done);
    // True while a change may still be applied: its answer has not come, even if the operator was
    // already told that it is late.
    [[nodiscard]] bool waiting() const { return pending_.has_value(); }
    void setAnswerTimeout(int msecs) { answerTimeoutMs_ = msecs; }
    void setBusTimeout(int msecs) { busTimeoutMs_ = msecs; }

    // The real clock_settime setter the program uses.
    [[nodiscard]] static int setRealtimeClock(const ClockChange &change);

    // What the bus thread found out; handled on the UI thread.
    struct Outcome
    {
        enum class Kind { BusOpened, MaySet, SetTimeSent, Set, NoBus, NetworkTimeOn, Error, Dropped };
        Kind kind = Kind::Error;
        QString errorName;
        QString errorMessage;
    };
    void settle(int request, const Outcome &outcome);

    // Where the bus thread posts its outcomes; cut when the setter goes.
    struct Link;
    // Whether a request may still be sent, has been, or was given up.
    enum RequestState { Asking, Sent, GivenUp };

private:
    struct Pending
    {
        int request = 0;
        ClockChangeDone done; // answers nobody once the receiver is gone; empty once answered
        ClockChangeDone lateAnswer; // the answer that comes after `done` was told it is late
        std::int64_t offsetNsecs = 0; // what the change would move the clock by, when asked
        bool busOpened = false;
        std::shared_ptr<std::atomic<int>> state;
        bool unattended = false;
    };

    void setOrAsk(const QString &refusal);
    void timedOut();
    void finish(const ClockChangeResult &result);

    std::shared_ptr<Link> link_;
    QThread *thread_ = nullptr;
    TimedatedConversation *conversation_ = nullptr;
    DirectSetter direct_;
    ServiceKeepsTime serviceKeepsTime_;
    QTimer *limit_ = nullptr;
    int answerTimeoutMs_ = DefaultAnswerTimeoutMs;
    int busTimeoutMs_ = DefaultBusTimeoutMs;
    int requests_ = 0;
    std::optional<Pending> pending_;
};

#endif
