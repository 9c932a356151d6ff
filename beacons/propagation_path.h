#pragma once

#include "geodesics.h"
#include "locator.h"
#include "solar_position.h"
#include "world_map_projection.h"

#include <QList>
#include <QPolygonF>
#include <QString>

#include <optional>

// What the operator wants to know of the beacon on the air, with no widget of its own: where the
// beacons stand, where home is, how far and which way the path runs and how it lies on the map.

// The site of beacon `index` of beacons(): the centre of its published six-character locator.
[[nodiscard]] GeoPoint beaconSite(int index);

// The home place Locatron keeps (QSettings "Sparvane"/"Locatron", key `home`): the centre of a
// locator, or a position as written; nothing when none is set or it cannot be read.
[[nodiscard]] std::optional<GeoPoint> locatronHome();
// The file that setting lives in, to notice when Locatron changes it.
[[nodiscard]] QString locatronSettingsFile();

// One line of the path from home to a beacon: "9,212 km · 47° (LP 227°) · beacon in daylight".
[[nodiscard]] QString pathLine(const Path &path, Daylight atBeacon);

// The short path from `from` to `to` on a map picture `pictureWidth` pixels wide, in picture
// positions, sampled along the geodesic and cut where it leaves the picture at the left or right
// edge, so that no piece runs across the whole map. Each piece lies within the picture and ends on
// the edge where it was cut; where the picture shows a longitude twice, so does the path. The
// first piece starts at home.
[[nodiscard]] QList<QPolygonF> pathOnMap(
    const WorldMapProjection &projection, double pictureWidth, GeoPoint from, GeoPoint to);
