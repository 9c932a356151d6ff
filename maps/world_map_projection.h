#pragma once

#include <QByteArray>
#include <QPointF>

#include <optional>

// The projection the beacon monitor's world map (540 x 349 pixels) was drawn in, as its generator
// wrote it beside the picture: longitude linear, latitude on Miller's scale, the world repeating
// every 360° of longitude across the picture's edges.
struct WorldMapProjection
{
    double kx = 1; // pixels per degree of longitude
    double x0 = 0; // column of longitude 0
    double ky = 1; // pixels per degree of Miller's latitude scale
    double y0 = 0; // row of the equator

    // Picture position of a point in degrees (east and north positive), longitude taken as given.
    [[nodiscard]] QPointF project(double lon, double lat) const;
    // The longitude and latitude at a picture position, the inverse of project(); longitude as
    // the picture's column gives it, not brought into [-180, 180).
    [[nodiscard]] double longitudeAt(double x) const { return (x - x0) / kx; }
    [[nodiscard]] double latitudeAt(double y) const;
    // Pixels from one copy of the world to the next.
    [[nodiscard]] double worldWidth() const { return 360.0 * kx; }

    // Reads the generator's JSON ("projection": "miller", "kx", "x0", "ky", "y0"); nothing if incomplete.
    [[nodiscard]] static std::optional<WorldMapProjection> fromJson(const QByteArray &json);
    // The same from a file or resource; nothing if it cannot be read.
    [[nodiscard]] static std::optional<WorldMapProjection> fromFile(const QString &path);
};

// Miller's latitude scale in degrees: 1.25 ln tan(45° + 0.4 lat).
[[nodiscard]] double millerLatitude(double lat);
// The latitude in degrees whose Miller scale value is `miller` degrees.
[[nodiscard]] double latitudeFromMiller(double miller);
