#include "beacon_tracker.h"

#include "beacon_table.h"

#include <QTimer>

BeaconTracker::BeaconTracker(QObject *parent)
    : QObject(parent)
    , holdTimer_(new QTimer(this))
{
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    connect(holdTimer_, &QTimer::timeout, this, [this] {
        holding_ = false;
        emit holdEnded();
    });
}

bool BeaconTracker::chooseBand(int band, const QString &scheduleFile)
{
    band_ = band;
    dueCall_.clear();
    std::optional<QStringList> items = readScheduleFile(scheduleFile);
    items_ = items ? std::move(*items) : QStringList();
    dueItems_ = lastDueItems(items_);
    status_ = items ? Status::Waiting : Status::NoSchedule;
    return items.has_value();
}

bool BeaconTracker::check(const QDateTime &now)
{
    // Of the items due now only the last one counts: the index leads straight to it, so a check
    // costs the same for any schedule.
    const qsizetype due = dueItems_.value(dueTimeKey(now), -1);
    if (due < 0 || due >= items_.size())
        return false;
    const QString callSign = itemCallSign(items_.at(due));
    // The second check within the same second finds the same item: nothing changes. The same beacon
    // due again in a later slot is a new transmission and is marked anew.
    const qint64 second = now.toSecsSinceEpoch();
    if (status_ == Status::Tracking && dueCall_ == callSign && second == dueSecond_)
        return false;
    dueCall_ = callSign;
    dueSecond_ = second;
    status_ = Status::Tracking;
    return true;
}

bool BeaconTracker::catchUp(const QDateTime &now)
{
    for (int back = 0; back < SlotSeconds; ++back) {
        const QDateTime then = now.addSecs(-back);
        const qsizetype due = dueItems_.value(dueTimeKey(then), -1);
        if (due < 0 || due >= items_.size())
            continue;
        dueCall_ = itemCallSign(items_.at(due));
        dueSecond_ = then.toSecsSinceEpoch();
        status_ = Status::Tracking;
        return true;
    }
    return false;
}

void BeaconTracker::hold(double seconds)
{
    if (holding_)
        return;
    holding_ = true;
    holdTimer_->start(qMax(0, qRound(seconds * 1000.0)));
}

void BeaconTracker::cancelHold()
{
    holdTimer_->stop();
    holding_ = false;
}
