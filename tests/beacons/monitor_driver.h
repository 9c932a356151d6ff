#pragma once

#include "beacon_monitor_form.h"
#include "fixed_clock.h"
#include "wall_clock_timer.h"
#include "window_controls.h"

#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QStringList>

// Drives the beacon monitor's half-second ticks by hand, and reads which beacons it shows marked.
namespace monitor_driver {

// One tick at the given moment: the schedule check, then the marking if it is running.
inline void tickAt(BeaconMonitor *monitor, FixedClock &clock, const QDateTime &moment)
{
    clock.set(moment);
    fire(monitor, "Timer1");
    if (control<WallClockTimer>(monitor, "Timer2")->isActive())
        fire(monitor, "Timer2");
}

// The names of the beacon labels shown green, in transmission order.
inline QStringList markedBeacons(const BeaconMonitor *monitor)
{
    QStringList marked;
    for (const QLabel *label : std::as_const(monitor->beaconLabels()))
        if (label->palette().color(QPalette::Window) == QColor(0x00, 0xFF, 0x00))
            marked << label->objectName();
    return marked;
}

} // namespace monitor_driver
