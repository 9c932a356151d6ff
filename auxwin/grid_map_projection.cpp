#include "grid_map_projection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Radian = std::numbers::pi / 180.0;

struct Cone
{
    double n;
    double c;
    double r0;
};

Cone cone(const ConicEqualArea &p)
{
    const double sy0 = std::sin(p.parallel1 * Radian);
    const double n = (sy0 + std::sin(p.parallel2 * Radian)) / 2.0;
    const double c = 1.0 + sy0 * (2.0 * n - sy0);
    return {n, c, std::sqrt(c) / n};
}

} // namespace

QPointF ConicEqualArea::project(double lon, double lat) const
{
    const Cone k = cone(*this);
    const double r = std::sqrt(k.c - 2.0 * k.n * std::sin(lat * Radian)) / k.n;
    const double a = k.n * (lon - lon0) * Radian;
    return {x0 + scale * r * std::sin(a), y0 - scale * (k.r0 - r * std::cos(a))};
}

QPointF ConicEqualArea::unproject(QPointF pixel) const
{
    const Cone k = cone(*this);
    const double x = (pixel.x() - x0) / scale;
    const double r0y = k.r0 - (y0 - pixel.y()) / scale;
    const double lon = lon0 + std::atan2(x, r0y) / k.n / Radian;
    const double s = (k.c - (x * x + r0y * r0y) * k.n * k.n) / (2.0 * k.n);
    return {lon, std::asin(std::clamp(s, -1.0, 1.0)) / Radian};
}

std::optional<ConicEqualArea> ConicEqualArea::fromJson(const QByteArray &json)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QJsonArray parallels = o.value(QStringLiteral("parallels")).toArray();
    if (o.value(QStringLiteral("projection")).toString() != QStringLiteral("conicEqualArea")
        || parallels.size() != 2)
        return std::nullopt;
    for (const char *key : {"lon0", "scale", "x0", "y0"})
        if (!o.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    ConicEqualArea p;
    p.lon0 = o.value(QStringLiteral("lon0")).toDouble();
    p.parallel1 = parallels.at(0).toDouble();
    p.parallel2 = parallels.at(1).toDouble();
    p.scale = o.value(QStringLiteral("scale")).toDouble();
    p.x0 = o.value(QStringLiteral("x0")).toDouble();
    p.y0 = o.value(QStringLiteral("y0")).toDouble();
    return p;
}

QString maidenheadSquare(double lon, double lat)
{
    const int east = static_cast<int>(std::floor(lon + 180.0)); // whole degrees east of 180 W
    const int north = static_cast<int>(std::floor(lat + 90.0)); // whole degrees north of 90 S
    QString square;
    square += QLatin1Char(static_cast<char>('A' + east / 20));
    square += QLatin1Char(static_cast<char>('A' + north / 10));
    square += QLatin1Char(static_cast<char>('0' + (east % 20) / 2));
    square += QLatin1Char(static_cast<char>('0' + north % 10));
    return square;
}

std::optional<QPointF> maidenheadSouthWest(const QString &square)
{
    if (square.size() != 4)
        return std::nullopt;
    const QChar f1 = square.at(0).toUpper(), f2 = square.at(1).toUpper();
    const QChar s1 = square.at(2), s2 = square.at(3);
    if (f1 < QLatin1Char('A') || f1 > QLatin1Char('R') || f2 < QLatin1Char('A') || f2 > QLatin1Char('R')
        || !s1.isDigit() || !s2.isDigit())
        return std::nullopt;
    const double lon = -180.0 + (f1.unicode() - 'A') * 20.0 + (s1.unicode() - '0') * 2.0;
    const double lat = -90.0 + (f2.unicode() - 'A') * 10.0 + (s2.unicode() - '0') * 1.0;
    return QPointF(lon, lat);
}
