#pragma once

#include <QByteArray>
#include <QPointF>

#include <optional>

// The conic equal-area (Albers) projection the US grid-square map was drawn in, read from the
// parameters its generator wrote beside the picture. Its Maidenhead squares are Locatron's locators
// of four characters (locator.h).
struct ConicEqualArea
{
    double lon0 = 0; // central meridian, degrees
    double parallel1 = 0; // standard parallels, degrees
    double parallel2 = 0;
    double scale = 1; // pixels per unit of the projection's plane
    double x0 = 0; // picture column of the central meridian
    double y0 = 0; // picture row the plane's origin maps to

    // Picture position of a point given in degrees (east and north positive).
    [[nodiscard]] QPointF project(double lon, double lat) const;
    // The point in degrees (longitude, latitude) at a picture position.
    [[nodiscard]] QPointF unproject(QPointF pixel) const;

    // Reads the generator's JSON ("lon0", "parallels", "scale", "x0", "y0"); nothing if incomplete.
    [[nodiscard]] static std::optional<ConicEqualArea> fromJson(const QByteArray &json);
};
