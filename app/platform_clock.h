#pragma once

#include "clock_change.h"

class QObject;

// Changes the PC clock: the one place that talks to the operating system's clock. Never blocks;
// `done` hears the outcome on the UI thread, unless `receiver` is gone by then.
void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done);
