#include "daylight_shading.h"

#include <QList>

#include <cmath>
#include <numbers>

namespace daylightShading {

namespace {
constexpr double Radian = std::numbers::pi / 180.0;
}

int alphaFor(double sunAltitude)
{
    if (sunAltitude >= 0.0)
        return 0;
    if (sunAltitude <= sunAltitudes::CivilTwilight)
        return NightAlpha;
    return qRound(NightAlpha * sunAltitude / sunAltitudes::CivilTwilight);
}

QImage overlay(const WorldMapProjection &projection, QSize size, qreal scale, const SunPosition &sun)
{
    const int width = qRound(size.width() * scale);
    const int height = qRound(size.height() * scale);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);

    // sin(altitude) = sin(lat) sin(dec) + cos(lat) cos(dec) cos(hour angle): the first term and the
    // factor of the second depend only on the row, the cosine only on the column, so each pixel
    // costs one multiply-add, and the arcsine only where the sun is within twilight of the horizon.
    const double sinDec = std::sin(sun.declination * Radian);
    const double cosDec = std::cos(sun.declination * Radian);
    QList<double> cosHourAngle(width);
    for (int x = 0; x < width; ++x) {
        const double lon = projection.longitudeAt((x + 0.5) / scale);
        cosHourAngle[x] = std::cos((lon - sun.subsolarLongitude) * Radian);
    }
    const double sinNight = std::sin(sunAltitudes::CivilTwilight * Radian);
    for (int y = 0; y < height; ++y) {
        const double lat = projection.latitudeAt((y + 0.5) / scale) * Radian;
        const double a = std::sin(lat) * sinDec;
        const double b = std::cos(lat) * cosDec;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double s = a + b * cosHourAngle[x];
            int alpha = 0;
            if (s <= sinNight)
                alpha = NightAlpha;
            else if (s < 0.0)
                alpha = alphaFor(std::asin(s) / Radian);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
    return image;
}

} // namespace daylightShading
