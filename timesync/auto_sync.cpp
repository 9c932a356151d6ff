#include "auto_sync.h"

#include "kernel_time.h"
#include "settings_writer.h"
#include "sync_session.h"
#include "wall_clock.h"

#include <QTimer>

#include <algorithm>

namespace {

const QString OnKey = QStringLiteral("sync/autoSync");
const QString ServerKey = QStringLiteral("sync/server");
const QString LastSuccessKey = QStringLiteral("sync/lastSuccess");

AutoSync::Clock &defaultClock()
{
    static AutoSync::Clock clock;
    return clock;
}

qint64 machineBootTimeMs()
{
    return machineBootTimeNs() / 1'000'000;
}

} // namespace

AutoSync::AutoSync(SyncSession &session, QObject *parent, Clock clock)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : defaultClock() ? defaultClock() : Clock(machineBootTimeMs))
    , session_(&session)
    , timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("Timer2"));
    timer_->setSingleShot(true);
    // To the second is enough for a daily sync; a wake before the deadline waits for the rest.
    timer_->setTimerType(Qt::VeryCoarseTimer);
    connect(timer_, &QTimer::timeout, this, &AutoSync::timerFired);
    // Whoever started it, an exchange that set the clock starts the day again.
    connect(&session, &SyncSession::succeeded, this, [this] { succeeded(wallClock().now()); });
    connect(&session, &SyncSession::lineLogged, this, &AutoSync::exchangeMayHaveEnded, Qt::QueuedConnection);
}

void AutoSync::begin(const QDateTime &now)
{
    leftMs_ = PeriodMs;
    const QDateTime last = settingsWriter::value(LastSuccessKey).toDateTime();
    if (last.isValid()) {
        // A last sync "later" than now means the clock was set back since: a whole day to go.
        const qint64 sinceMs = last.msecsTo(now);
        leftMs_ = sinceMs < 0 ? PeriodMs : std::clamp(PeriodMs - sinceMs, StartDelayMs, PeriodMs);
    }
    if (on_)
        deadlineMs_ = clock_() + leftMs_;
    arm();
}

void AutoSync::setOn(bool on)
{
    if (on == on_)
        return;
    if (on) {
        deadlineMs_ = clock_() + leftMs_;
    } else {
        leftMs_ = msUntilDue();
        if (phase_ == Phase::AwaitingExchange)
            phase_ = Phase::Counting; // still due, when the box is ticked again
    }
    on_ = on;
    arm();
}

void AutoSync::succeeded(const QDateTime &now)
{
    // Off the UI thread: the success line is not held up by a file write.
    settingsWriter::write({{LastSuccessKey, now.toUTC()}});
    leftMs_ = PeriodMs;
    deadlineMs_ = clock_() + PeriodMs;
    phase_ = Phase::Counting;
    failedTries_ = 0;
    arm();
}

qint64 AutoSync::msUntilDue() const
{
    return on_ ? std::max<qint64>(0, deadlineMs_ - clock_()) : leftMs_;
}

void AutoSync::setDefaultClock(Clock clock)
{
    defaultClock() = std::move(clock);
}

void AutoSync::arm()
{
    // A timer's wait, like the monotonic clock, stops while the machine sleeps: a laptop asleep
    // through its day would otherwise still owe all of the wait when it wakes. The timer therefore
    // never waits longer than LongestWaitMs before it reads the clock that counts the sleep again.
    // Hearing of the resume itself would take each platform's power notice (logind's
    // PrepareForSleep, WM_POWERBROADCAST) behind the host seam, and a missed notice would miss the
    // day; 144 wakes a day cost nothing, and the sync comes at most ten minutes after the wake.
    // While an exchange is awaited, the timer looks again now and then in case its end was missed.
    if (on_)
        timer_->start(int(phase_ == Phase::Counting ? std::min(msUntilDue(), LongestWaitMs) : LongestWaitMs));
    else
        timer_->stop();
    emit dueChanged();
}

void AutoSync::timerFired()
{
    if (!on_)
        return;
    if (phase_ != Phase::Counting) {
        exchangeMayHaveEnded();
        if (phase_ != Phase::Counting)
            arm();
        return;
    }
    if (msUntilDue() > 0) {
        arm(); // not due yet: wait on
        return;
    }
    // Starting the daily sync would drop the exchange the operator has under way: it runs to its
    // end instead, and a clock it sets counts as the day's sync (see succeeded()).
    if (session_ && session_->busy()) {
        phase_ = Phase::AwaitingExchange;
        arm();
        return;
    }
    startDaily();
}

void AutoSync::startDaily()
{
    phase_ = Phase::Syncing;
    deadlineMs_ = clock_() + PeriodMs;
    arm();
    emit due();
}

void AutoSync::exchangeMayHaveEnded()
{
    // A success is told (succeeded()) right after its line, before this runs, and ends the phase.
    if (phase_ == Phase::Counting || (session_ && session_->busy()))
        return;
    if (phase_ == Phase::AwaitingExchange) {
        if (on_)
            startDaily();
        return;
    }
    // The daily sync ended without setting the clock (a server down, a step refused): a server
    // down now may be back within the hour, and one down longer is asked less and less often.
    phase_ = Phase::Counting;
    if (failedTries_ < RetryWaitsMs.size()) {
        waitFor(RetryWaitsMs.at(failedTries_));
        ++failedTries_;
    } else {
        failedTries_ = 0;
        waitFor(PeriodMs);
    }
}

void AutoSync::waitFor(qint64 ms)
{
    if (on_)
        deadlineMs_ = clock_() + ms;
    else
        leftMs_ = ms;
    arm();
}

bool AutoSync::rememberedOn()
{
    return settingsWriter::value(OnKey, true).toBool();
}

void AutoSync::rememberOn(bool on)
{
    settingsWriter::write({{OnKey, on}});
}

QString AutoSync::rememberedServer()
{
    return settingsWriter::value(ServerKey).toString();
}

void AutoSync::rememberServer(const QString &server)
{
    settingsWriter::write({{ServerKey, server}});
}
