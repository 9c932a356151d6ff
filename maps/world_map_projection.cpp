#include "world_map_projection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <numbers>

namespace {
constexpr double Radian = std::numbers::pi / 180.0;
}

double millerLatitude(double lat)
{
    return 1.25 * std::log(std::tan(std::numbers::pi / 4 + 0.4 * lat * Radian)) / Radian;
}

double latitudeFromMiller(double miller)
{
    return 2.5 * (std::atan(std::exp(0.8 * miller * Radian)) - std::numbers::pi / 4) / Radian;
}

double WorldMapProjection::latitudeAt(double y) const
{
    return latitudeFromMiller((y0 - y) / ky);
}

QPointF WorldMapProjection::project(double lon, double lat) const
{
    return {x0 + kx * lon, y0 - ky * millerLatitude(lat)};
}

std::optional<WorldMapProjection> WorldMapProjection::fromJson(const QByteArray &json)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (o.value(QStringLiteral("projection")).toString() != QStringLiteral("miller"))
        return std::nullopt;
    for (const char *key : {"kx", "x0", "ky", "y0"})
        if (!o.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    WorldMapProjection p;
    p.kx = o.value(QStringLiteral("kx")).toDouble();
    p.x0 = o.value(QStringLiteral("x0")).toDouble();
    p.ky = o.value(QStringLiteral("ky")).toDouble();
    p.y0 = o.value(QStringLiteral("y0")).toDouble();
    return p;
}

std::optional<WorldMapProjection> WorldMapProjection::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromJson(file.readAll());
}
