#pragma once

#include "clock_change.h"

class QObject;

// Changes the PC clock: the one place that talks to the operating system's clock. Never blocks;
// `done` hears the outcome on the UI thread, unless `receiver` is gone by then.
void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done);

#ifndef _WIN32

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

// Sets the clock on Linux. It first sets the clock itself; without the privilege to, it asks
// systemd-timedated over D-Bus, which may open an authorisation prompt. That answer can take
// minutes, so it arrives through a watcher and the clock, the caption and the monitor keep ticking.
// Where the system keeps its own time (timedated's network time is on) it does not ask at all.
// One change at a time: while one waits for its answer, another is refused at once, so prompts
// never stack.
class TimedatedClock : public QObject
{
public:
    // Sets CLOCK_REALTIME as the change says, reading the clock right before a step; answers 0 or
    // the errno value. Injected, so tests never touch the real clock.
    using DirectSetter = std::function<int(const ClockChange &)>;

    // How long timedated may take over SetTime: the person at the prompt may be slow to answer.
    static constexpr int DefaultAnswerTimeoutMs = 5 * 60'000;

    TimedatedClock(QDBusConnection bus, DirectSetter direct, QObject *parent = nullptr);

    void change(const ClockChange &change, QObject *receiver, ClockChangeDone done);
    // True while a change waits for timedated's answer.
    [[nodiscard]] bool waiting() const { return waiting_.has_value(); }
    void setAnswerTimeout(int msecs) { answerTimeoutMs_ = msecs; }

    // The real clock_settime setter the program uses.
    [[nodiscard]] static int setRealtimeClock(const ClockChange &change);

private:
    struct Waiting
    {
        ClockChangeDone done; // answers nobody once the receiver is gone
        std::int64_t offsetNsecs = 0; // what the change would move the clock by, when asked
    };

    void askForNetworkTime();
    void onNetworkTime(QDBusPendingCallWatcher *watcher);
    void askToSetTime();
    void onTimeSet(QDBusPendingCallWatcher *watcher);
    void finish(const ClockChangeResult &result);
    void watch(
        const QDBusMessage &call, int timeoutMs, void (TimedatedClock::*handler)(QDBusPendingCallWatcher *));

    QDBusConnection bus_;
    DirectSetter direct_;
    int answerTimeoutMs_ = DefaultAnswerTimeoutMs;
    std::optional<Waiting> waiting_;
};

#endif
