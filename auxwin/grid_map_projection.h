#pragma once

#include <QPointF>
#include <QString>

#include <optional>

// The conic equal-area (Albers) projection the US grid-square map was drawn in, read from the
// parameters its generator wrote beside the picture, and the Maidenhead squares it shows.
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

// The four-character Maidenhead locator (field and square, "EM12") of a point in degrees.
[[nodiscard]] QString maidenheadSquare(double lon, double lat);
// The south-west corner (longitude, latitude) of a four-character square; nothing if malformed.
[[nodiscard]] std::optional<QPointF> maidenheadSouthWest(const QString &square);
