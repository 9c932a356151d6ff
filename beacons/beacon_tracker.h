#pragma once

#include "schedule.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

// What the beacon monitor follows, with no widget of its own: the band chosen and its schedule, the
// beacon due now by the PC's local time, the status that goes with it, and the hold that keeps a
// successful synchronisation on show for a few seconds. The monitor window only displays it.
class BeaconTracker : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        Start, // no band chosen yet
        Waiting, // a band chosen, none of its beacons due since
        Tracking, // a beacon of the band fell due
        NoSchedule, // the band's schedule file could not be read
    };

    explicit BeaconTracker(QObject *parent = nullptr);

    // Chooses a band (0 = 14.100 ... 4 = 28.200) and reads its schedule from the file given. The due
    // call is forgotten; the tracker waits for the band's first beacon. False when the file cannot be
    // read, which leaves the tracker with no schedule.
    bool chooseBand(int band, const QString &scheduleFile);

    // The half-second check at the given local time: true when it found a beacon due in a slot other
    // than the one already tracked (the same beacon may be due in two slots in a row), so the
    // marking must follow.
    bool check(const QDateTime &now);
    // Right after a band choice: the beacon whose ten-second slot is under way at the given local
    // time, found from the item that fell due in the last ten seconds, so it is marked without
    // waiting for the next slot. True when there is one; the tracker then tracks it.
    bool catchUp(const QDateTime &now);

    [[nodiscard]] Status status() const { return status_; }
    [[nodiscard]] int band() const { return band_; } // -1 before the first choice
    [[nodiscard]] QString dueCall() const { return dueCall_; }
    [[nodiscard]] const QStringList &items() const { return items_; }

    // Holds for the given seconds, then emits holdEnded. A hold under way is not started again.
    void hold(double seconds);
    void cancelHold();
    [[nodiscard]] bool isHolding() const { return holding_; }

signals:
    void holdEnded();

private:
    QStringList items_;
    DueIndex dueItems_; // the row of the last item due at each minute and second
    QString dueCall_;
    qint64 dueSecond_ = 0; // the second (since the epoch) in which dueCall_ fell due
    Status status_ = Status::Start;
    int band_ = -1;
    QTimer *holdTimer_ = nullptr;
    bool holding_ = false;
};
