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
