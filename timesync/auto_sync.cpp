#include "auto_sync.h"

#include "user_settings.h"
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

} // namespace

AutoSync::AutoSync(QObject *parent, Clock clock)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : defaultClock() ? defaultClock() : Clock(monotonicMs))
    , timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("Timer2"));
    timer_->setSingleShot(true);
    // To the second is enough for a daily sync; an early wake waits for the rest.
    timer_->setTimerType(Qt::VeryCoarseTimer);
    connect(timer_, &QTimer::timeout, this, &AutoSync::timerFired);
}

void AutoSync::begin(const QDateTime &now)
{
    leftMs_ = PeriodMs;
    const QDateTime last = userSettings().value(LastSuccessKey).toDateTime();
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
    if (on)
        deadlineMs_ = clock_() + leftMs_;
    else
        leftMs_ = msUntilDue();
    on_ = on;
    arm();
}

void AutoSync::succeeded(const QDateTime &now)
{
    userSettings().setValue(LastSuccessKey, now.toUTC());
    leftMs_ = PeriodMs;
    deadlineMs_ = clock_() + PeriodMs;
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
    if (on_)
        timer_->start(int(msUntilDue()));
    else
        timer_->stop();
    emit dueChanged();
}

void AutoSync::timerFired()
{
    if (!on_)
        return;
    if (msUntilDue() > 0) {
        arm(); // woke early
        return;
    }
    deadlineMs_ = clock_() + PeriodMs;
    arm();
    emit due();
}

bool AutoSync::rememberedOn()
{
    return userSettings().value(OnKey, true).toBool();
}

void AutoSync::rememberOn(bool on)
{
    userSettings().setValue(OnKey, on);
}

QString AutoSync::rememberedServer()
{
    return userSettings().value(ServerKey).toString();
}

void AutoSync::rememberServer(const QString &server)
{
    userSettings().setValue(ServerKey, server);
}
