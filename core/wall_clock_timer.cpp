#include "wall_clock_timer.h"

#include "wall_clock.h"

WallClockTimer::WallClockTimer(int intervalMs, int lagMs, QObject *parent)
    : QObject(parent)
    , intervalMs_(intervalMs)
    , lagMs_(lagMs)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        arm();
        emit timeout();
    });
}

void WallClockTimer::start()
{
    active_ = true;
    arm();
}

void WallClockTimer::stop()
{
    active_ = false;
    timer_.stop();
}

int WallClockTimer::msecsToNextTick(qint64 msecsSinceEpoch) const
{
    const qint64 intoInterval = ((msecsSinceEpoch - lagMs_) % intervalMs_ + intervalMs_) % intervalMs_;
    const qint64 wait = intervalMs_ - intoInterval;
    return static_cast<int>(wait);
}

void WallClockTimer::arm()
{
    if (!active_)
        return;
    timer_.start(msecsToNextTick(wallClock().now().toMSecsSinceEpoch()));
}
