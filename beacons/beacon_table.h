#pragma once

#include <QList>
#include <QRect>
#include <QString>

// One station of the NCDXF/IARU beacon network as the monitor shows it on the map.
struct Beacon
{
    QString caption; // what the label shows
    QString callSign; // what a schedule entry must name to mark this label
    QString tooltip;
    QString location; // written under the map while the beacon is marked
    QRect position; // the label's place on the window, in twips
};

// The 18 beacons in the order they take their turns in the network's three-minute cycle.
[[nodiscard]] const QList<Beacon> &beacons();

// Beacons per cycle; each sends for ten seconds on each band in turn.
constexpr int BeaconCount = 18;
constexpr int SlotSeconds = 10;

// Index into beacons() of the station sending on band `band` (0 = 14.100 ... 4 = 28.200) during
// the ten-second slot `slot` counted from the start of the hour. Every slot each beacon moves one
// band up, so band b hears the beacon that band 0 heard b slots earlier.
[[nodiscard]] int beaconAtSlot(int band, int slot);

// One of the five bands the monitor can follow.
struct Band
{
    QString caption; // the band's name in metres, as its button shows it
    QString frequency; // MHz with three decimals, as the label beside the button shows it
    QString status; // the status line while the band is tracked
    QString tuningHint; // shown under the map
    QString fileName; // schedule file in the program's folder, with a leading backslash
};

constexpr int BandCount = 5;
// The bands from 20 m to 10 m.
[[nodiscard]] const QList<Band> &bands();
