#include "propagation_path.h"

#include "beacon_table.h"
#include "stored_home.h"

#include <QLocale>

#include <cmath>

namespace {

int wholeDegrees(double bearing)
{
    return qRound(bearing) % 360;
}

} // namespace

GeoPoint beaconSite(int index)
{
    // In the order of beacons(), from tools/beacons/beacon-sites.csv, which drew the map's dots.
    static const GeoPoint sites[BeaconCount] = {{40.771, -73.958}, {68.312, -133.458}, {37.146, -121.875},
        {20.771, -156.375}, {-41.062, 175.625}, {-32.104, 116.042}, {34.438, 136.792}, {54.979, 82.875},
        {22.271, 114.125}, {6.896, 79.875}, {-26.646, 27.958}, {-1.271, 36.625}, {32.062, 34.792},
        {60.312, 24.375}, {32.812, -17.208}, {-34.604, -58.375}, {-12.062, -76.958}, {9.104, -67.792}};
    return sites[index];
}

std::optional<GeoPoint> locatronHome()
{
    const QString text = storedHome().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const Parsed<Place> place = parsePlace(text);
    if (!place)
        return std::nullopt;
    return place.value->point;
}

QString locatronSettingsFile()
{
    return storedHomeFile();
}

QString pathLine(const Path &path, Daylight atBeacon)
{
    const QString where = atBeacon == Daylight::Day ? QStringLiteral("in daylight")
        : atBeacon == Daylight::GreyLine            ? QStringLiteral("on the grey line")
                                                    : QStringLiteral("in darkness");
    // Thousands grouped with a comma whatever the desktop's language: the line is English.
    return QStringLiteral("%1 km · %2° (LP %3°) · beacon %4")
        .arg(QLocale(QLocale::English).toString(qRound64(path.distanceKm)))
        .arg(wholeDegrees(path.bearing))
        .arg(wholeDegrees(path.longPathBearing))
        .arg(where);
}

QList<QPolygonF> pathOnMap(
    const WorldMapProjection &projection, double pictureWidth, GeoPoint from, GeoPoint to)
{
    // Longitudes run on past ±180° so that the line stays in one piece ...
    QPolygonF line;
    for (const GeoPoint &p : drawnShortPath(from, to))
        line << projection.project(p.lon, p.lat);
    // ... and the picture, which shows a little more than one world, shows each copy of it that
    // falls on it, cut at its left and right edges.
    QList<QPolygonF> pieces;
    const double world = projection.worldWidth();
    // The copy that starts at home first.
    for (const double shift : {0.0, -world, world, -2 * world, 2 * world}) {
        const QPolygonF copy = line.translated(shift, 0);
        QPolygonF piece;
        for (qsizetype i = 0; i < copy.size(); ++i) {
            const QPointF here = copy.at(i);
            const bool inside = here.x() >= 0 && here.x() <= pictureWidth;
            if (i > 0) {
                const QPointF before = copy.at(i - 1);
                const bool wasInside = before.x() >= 0 && before.x() <= pictureWidth;
                if (inside != wasInside) {
                    const double edge = (inside ? before.x() : here.x()) < 0 ? 0.0 : pictureWidth;
                    const double share = (edge - before.x()) / (here.x() - before.x());
                    piece << QPointF(edge, before.y() + share * (here.y() - before.y()));
                    if (!inside) {
                        pieces << piece;
                        piece.clear();
                    }
                }
            }
            if (inside)
                piece << here;
        }
        if (piece.size() > 1)
            pieces << piece;
    }
    return pieces;
}
