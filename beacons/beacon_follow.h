#pragma once

#include <QDateTime>

// Following one beacon across the bands: each beacon sends in one ten-second slot on 14.100, the
// next slot on 18.110, and so on up to 28.200, then is silent for the other 13 slots of the
// three-minute cycle.

// The ten-second slot of the hour (0 to 359) that a moment falls in, by its minute and second in
// local time, the same clock the schedule files are read by.
[[nodiscard]] int slotOfHour(const QDateTime &moment);

// The band (0 = 14.100 ... 4 = 28.200) on which beacon `beacon` (index into beacons()) sends during
// slot `slot`; -1 while it sends on none of them.
[[nodiscard]] int bandOfBeacon(int beacon, int slot);

// The band's beacon frequency in Hz.
[[nodiscard]] qint64 bandFrequencyHz(int band);
