#include "beacon_follow.h"

#include "beacon_table.h"

int slotOfHour(const QDateTime &moment)
{
    const QTime time = moment.time();
    return (time.minute() * 60 + time.second()) / SlotSeconds;
}

int bandOfBeacon(int beacon, int slot)
{
    // Band b hears in slot s the beacon that band 0 heard b slots earlier (beaconAtSlot).
    const int band = ((slot - beacon) % BeaconCount + BeaconCount) % BeaconCount;
    return band < BandCount ? band : -1;
}

qint64 bandFrequencyHz(int band)
{
    // "14.100" MHz, read in kHz so no rounding enters.
    const QString mhz = bands().at(band).frequency;
    return mhz.left(mhz.indexOf(QLatin1Char('.'))).toLongLong() * 1'000'000
        + mhz.mid(mhz.indexOf(QLatin1Char('.')) + 1).toLongLong() * 1'000;
}
