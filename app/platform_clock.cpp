#include "platform_clock.h"

bool setPlatformClock(const SystemTime &)
{
    return false;
}
