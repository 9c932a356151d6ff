#include "geodesics.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <cmath>

using GeographicLib::Geodesic;
using GeographicLib::GeodesicLine;

double normalisedBearing(double degrees)
{
    const double b = std::fmod(degrees, 360.0);
    const double positive = b < 0 ? b + 360.0 : b;
    // fmod of a tiny negative number plus 360 can round to 360 itself.
    return positive >= 360.0 ? 0.0 : positive;
}

Path pathBetween(GeoPoint from, GeoPoint to)
{
    const Geodesic &wgs84 = Geodesic::WGS84();
    double s12 = 0, azi1 = 0, azi2 = 0;
    wgs84.Inverse(from.lat, from.lon, to.lat, to.lon, s12, azi1, azi2);

    // A geodesic on the ellipsoid does not close on itself, so the long path is measured along the
    // short path's geodesic: one full turn of it (360° of arc on the auxiliary sphere) less the
    // short path ends level with the far point, having gone round the other way.
    const GeodesicLine line = wgs84.Line(from.lat, from.lon, azi1, Geodesic::DISTANCE);
    double turn = 0, unused = 0;
    line.GenPosition(
        true, 360.0, Geodesic::DISTANCE, unused, unused, unused, turn, unused, unused, unused, unused);

    Path path;
    path.distanceKm = s12 / 1000.0;
    path.bearing = normalisedBearing(azi1);
    path.longPathKm = (turn - s12) / 1000.0;
    path.longPathBearing = normalisedBearing(azi1 + 180.0);
    return path;
}

QList<GeoPoint> drawnShortPath(GeoPoint from, GeoPoint to)
{
    QList<GeoPoint> points = shortPathPoints(from, to, 100.0);
    double previousLon = from.lon;
    for (GeoPoint &p : points) {
        while (p.lon - previousLon > 180.0)
            p.lon -= 360.0;
        while (p.lon - previousLon < -180.0)
            p.lon += 360.0;
        previousLon = p.lon;
    }
    return points;
}

QList<GeoPoint> shortPathPoints(GeoPoint from, GeoPoint to, double stepKm)
{
    const Geodesic &wgs84 = Geodesic::WGS84();
    const GeodesicLine line = wgs84.InverseLine(from.lat, from.lon, to.lat, to.lon);
    const double length = line.Distance();
    const int segments
        = std::clamp(static_cast<int>(std::ceil(length / 1000.0 / std::max(stepKm, 1.0))), 1, 10000);
    QList<GeoPoint> points;
    points.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        double lat = 0, lon = 0;
        line.Position(length * i / segments, lat, lon);
        points.append({lat, lon});
    }
    return points;
}

bool isSamePlace(const Path &path)
{
    return path.distanceKm < 0.0005;
}
