/*
 * Words and numbers for places and paths, shared by the window and the command line.
 */
#include "place_texts.h"

#include <cmath>

namespace {
QString pointText(GeoPoint p)
{
    return latitudeText(p.lat) + QStringLiteral(", ") + longitudeText(p.lon);
}

QString pathText(const QString &name, double km, double bearing)
{
    return QStringLiteral("%1 %2 km (%3 mi), bearing %4°")
        .arg(name, decimalText(km, 1), decimalText(km / KmPerMile, 1), bearingText(bearing, 1));
}
} // namespace

QString placeDescription(const Place &place)
{
    if (place.area)
        return QStringLiteral("centre %1\nsouth-west corner %2")
            .arg(pointText(place.area->centre), pointText(place.area->southWest));
    // A position is shown with the 6- and 8-character locators that hold it, then its coordinates
    // to four decimals.
    return QStringLiteral("locator %1 (%2)\n%3")
        .arg(locatorOf(place.point, 6), locatorOf(place.point, 8), pointText(place.point));
}

QString shortPathText(const Path &path)
{
    // The long-path text is empty in this case, which callers read as no long path.
    if (isSamePlace(path))
        return QStringLiteral("Home and target are the same place");
    return pathText(QStringLiteral("Short path"), path.distanceKm, path.bearing);
}

QString longPathText(const Path &path)
{
    if (isSamePlace(path))
        return {};
    return pathText(QStringLiteral("Long path"), path.longPathKm, path.longPathBearing);
}

QString decimalText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString bearingText(double bearing, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Rounding after normalising can reach 360: 359.96 at one decimal gives 360.0, which is shown
    // as 0.0.
    double rounded = std::round(normalisedBearing(bearing) * scale) / scale;
    if (rounded >= 360.0)
        rounded -= 360.0;
    return decimalText(rounded, decimals);
}
