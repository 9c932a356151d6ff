#pragma once

#include "locator.h"

#include <QList>

// Distances and bearings on the WGS84 ellipsoid, worked out by GeographicLib.

// The short and the long path from one place to another.
struct Path
{
    double distanceKm = 0; // along the shortest geodesic
    double bearing = 0; // degrees from true north at the start, in [0, 360)
    double longPathKm = 0; // the same geodesic the other way round, to where it meets the far point again
    double longPathBearing = 0; // the opposite heading, in [0, 360)
};

inline constexpr double KmPerMile = 1.609344;

[[nodiscard]] Path pathBetween(GeoPoint from, GeoPoint to);
// True when the two ends are one place (under half a metre apart, 0.000 km to three decimals):
// there is no bearing then, and no long path.
[[nodiscard]] bool isSamePlace(const Path &path);

// Points along the short path, from `from` to `to` inclusive, at most `step` km apart (at least
// the two ends), for drawing it.
[[nodiscard]] QList<GeoPoint> shortPathPoints(GeoPoint from, GeoPoint to, double stepKm);
// The short path as a map draws it: a point every 100 km, which keeps the curve within a fraction of
// a pixel of the geodesic, and longitudes that run on past ±180° from `from`'s, so that a line
// through the points stays in one piece.
[[nodiscard]] QList<GeoPoint> drawnShortPath(GeoPoint from, GeoPoint to);

// A heading in degrees brought into [0, 360).
[[nodiscard]] double normalisedBearing(double degrees);
