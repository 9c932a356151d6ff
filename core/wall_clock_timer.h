#pragma once

#include <QObject>
#include <QTimer>

// A timer whose ticks fall just after each boundary of the wall clock that is a multiple of its
// interval (each second, each half second), re-armed from the clock at every tick. A free-running
// timer drifts and can show a time up to a whole interval late; this one never does.
class WallClockTimer : public QObject
{
    Q_OBJECT
public:
    // lagMs: how long after the boundary the tick fires; timers that must run in a set order at the
    // same boundary get increasing lags.
    explicit WallClockTimer(int intervalMs, int lagMs = 3, QObject *parent = nullptr);

    void start();
    void stop();
    void setEnabled(bool enabled) { enabled ? start() : stop(); }
    [[nodiscard]] bool isActive() const { return active_; }
    [[nodiscard]] int interval() const { return intervalMs_; }
    // Milliseconds from the given moment to this timer's next tick.
    [[nodiscard]] int msecsToNextTick(qint64 msecsSinceEpoch) const;

signals:
    void timeout();

private:
    void arm();

    QTimer timer_;
    int intervalMs_;
    int lagMs_;
    bool active_ = false;
};
