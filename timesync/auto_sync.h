#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QTimer;
class SyncSession;

// The daily automatic synchronisation: due 24 hours after the last sync that set the clock, which
// the user's settings remember across runs, or 24 hours after the program's start when none is
// remembered. The 24 hours run on a clock that never jumps and goes on while the machine sleeps, so
// a change of the PC clock, a synchronisation's included, moves nothing, and a laptop that slept
// through its day syncs soon after it wakes; they pause while the box is unticked. An exchange under
// way when the day ends (the operator's) runs to its end: a clock it sets is the day's sync. A daily
// sync that fails is tried again 1, 4 and 12 hours later, each wait after the try before; a sync
// that sets the clock ends the tries.
class AutoSync : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 PeriodMs = 24LL * 3600 * 1000;
    // The least wait at the start of a run, when the day was over before it: the window is up first.
    static constexpr qint64 StartDelayMs = 2000;
    // The waits before a failed daily sync is tried again, one after each failed try; after the
    // last, the next is a day on.
    static constexpr std::array<qint64, 3> RetryWaitsMs {1 * 3600 * 1000, 4 * 3600 * 1000, 12 * 3600 * 1000};
    // The longest the timer waits before it looks at the clock again (see arm()).
    static constexpr qint64 LongestWaitMs = 10 * 60 * 1000;

    // Milliseconds of a clock that never jumps and counts the time asleep; the machine's own
    // (CLOCK_BOOTTIME) unless a test hands in its own.
    using Clock = std::function<qint64()>;
    // Follows the session's exchanges, whoever starts them; due() asks for the daily one.
    explicit AutoSync(SyncSession &session, QObject *parent = nullptr, Clock clock = {});

    // Starts the count at the program's start, `now` by the wall clock: from the last sync the
    // settings remember, or from now. Off until switched on.
    void begin(const QDateTime &now);
    // The box ticked or not: the count runs only while it is ticked, and goes on where it stopped.
    void setOn(bool on);
    [[nodiscard]] bool isOn() const { return on_; }
    // A synchronisation set the clock at `now`: the next is due 24 hours on, in this run and the next.
    void succeeded(const QDateTime &now);
    // How long until the next automatic sync is due, counting only while the box is ticked.
    [[nodiscard]] qint64 msUntilDue() const;
    // The clock that syncs made from now on count with, when they are given none; empty for the
    // real one (tests hand in theirs before the main window makes its own).
    static void setDefaultClock(Clock clock);

    // What the operator chose, kept in the settings only once the operator changes it.
    [[nodiscard]] static bool rememberedOn();
    static void rememberOn(bool on);
    // The server shown when the program starts; empty when the operator never chose one.
    [[nodiscard]] static QString rememberedServer();
    static void rememberServer(const QString &server);

signals:
    // The 24 hours are over and no exchange is under way: synchronise now. The count starts again
    // from here.
    void due();
    // The moment the next sync is due has moved.
    void dueChanged();

private:
    void arm();
    void timerFired();
    void startDaily();
    // Called after every line of the log (queued, once the lines of one event are all in): the
    // session has no signal of its own for an exchange's end, but every exchange ends with a line,
    // and then it is no longer busy.
    void exchangeMayHaveEnded();

    // The day is over, and an exchange under way is let finish before the daily one starts; or the
    // daily one is under way, and its end decides when the next is due.
    enum class Phase { Counting, AwaitingExchange, Syncing };
    // The wait before the next daily sync: by the clock while the box is ticked, as what is left
    // while it is not.
    void waitFor(qint64 ms);

    Clock clock_;
    QPointer<SyncSession> session_;
    Phase phase_ = Phase::Counting;
    std::size_t failedTries_ = 0; // daily syncs that failed in a row, up to the retries' count
    QTimer *timer_; // "Timer2": runs while the box is ticked, waking at least every LongestWaitMs
    bool on_ = false;
    qint64 deadlineMs_ = 0; // by clock_, while on
    qint64 leftMs_ = PeriodMs; // while off
};
