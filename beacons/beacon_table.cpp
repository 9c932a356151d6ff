#include "beacon_table.h"

namespace {

Beacon beacon(const char *caption, const char *callSign, const char *place, QRect position)
{
    const QString shown = QString::fromLatin1(caption);
    const QString where = QString::fromLatin1(place);
    return {shown, QString::fromLatin1(callSign), where, QStringLiteral("Location: ") + where, position};
}

Band band(const char *metres, const char *frequency)
{
    const QString m = QString::fromLatin1(metres);
    const QString f = QString::fromLatin1(frequency);
    return {m + QStringLiteral(" m"), f, QStringLiteral("Tracking %1 m Beacons").arg(m),
        QStringLiteral("Tune to %1 cw").arg(f), QStringLiteral("\\%1.txt").arg(f)};
}

} // namespace

const QList<Beacon> &beacons()
{
    // The Russian station's label shows a zero ("RR90") but answers to the call with the letter O.
    static const QList<Beacon> table {
        beacon("4U1UN", "4U1UN", "United Nations", {2610, 2505, 780, 225}),
        beacon("VE8AT", "VE8AT", "Canada", {2325, 840, 765, 225}),
        beacon("W6WX", "W6WX", "United States", {1470, 2580, 810, 225}),
        beacon("KH6WO", "KH6WO", "Hawaii", {720, 3030, 870, 225}),
        beacon("ZL6B", "ZL6B", "New Zealand", {7290, 4710, 585, 225}),
        beacon("VK6RBP", "VK6RBP", "Australia", {6825, 4110, 930, 225}),
        beacon("JA2IGY", "JA2IGY", "Japan", {7215, 2775, 810, 225}),
        beacon("RR90", "RR9O", "Russia", {5895, 1995, 615, 225}),
        beacon("VR2B", "VR2B", "Hong Kong", {6765, 3030, 615, 225}),
        beacon("4S7B", "4S7B", "Sri Lanka", {5640, 3525, 615, 225}),
        beacon("ZS6DN", "ZS6DN", "South Africa", {4770, 4320, 810, 225}),
        beacon("5Z4B", "5Z4B", "Kenya", {4350, 3300, 720, 225}),
        beacon("4X6TU", "4X6TU", "Israel", {4935, 2700, 735, 225}),
        beacon("OH2B", "OH2B", "Finland", {4740, 1695, 705, 225}),
        beacon("CS3B", "CS3B", "Madeira", {3120, 2835, 690, 225}),
        beacon("LU4AA", "LU4AA", "Argentina", {2760, 4485, 810, 225}),
        beacon("OA4B", "OA4B", "Peru", {2550, 3735, 660, 225}),
        beacon("YV5B", "YV5B", "Venezuela", {2670, 3150, 675, 225}),
    };
    return table;
}

int beaconAtSlot(int band, int slot)
{
    return ((slot - band) % BeaconCount + BeaconCount) % BeaconCount;
}

const QList<Band> &bands()
{
    static const QList<Band> table {
        band("20", "14.100"),
        band("17", "18.110"),
        band("15", "21.150"),
        band("12", "24.930"),
        band("10", "28.200"),
    };
    return table;
}
