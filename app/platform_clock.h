#pragma once

#include "system_time.h"

// Sets the PC clock to a UTC time: the one place that talks to the operating system's clock.
// True when the clock was set.
bool setPlatformClock(const SystemTime &utc);
