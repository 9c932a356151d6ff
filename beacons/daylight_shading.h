#pragma once

#include "solar_position.h"
#include "world_map_projection.h"

#include <QImage>
#include <QSize>

// The night side of the world map as an overlay: clear where the sun is up, darkening through
// civil twilight (the sun's centre from 0° down to -6°) to a steady shade for the night.
namespace daylightShading {

// How much of the map's light the night takes away (0 = none, 255 = all): the map stays readable
// under it.
inline constexpr int NightAlpha = 150;

// The overlay for a map of `size` logical pixels drawn at `scale` device pixels per logical pixel:
// black with the alpha of each device pixel's sun altitude, premultiplied, carrying `scale` as its
// device pixel ratio.
[[nodiscard]] QImage overlay(
    const WorldMapProjection &projection, QSize size, qreal scale, const SunPosition &sun);

// The shade for one sun altitude in degrees.
[[nodiscard]] int alphaFor(double sunAltitude);

} // namespace daylightShading
