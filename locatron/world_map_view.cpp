/*
 * Draws the world map picture and, when the projection file loaded, the short path and both place
 * marks. showPlaces stores the places, projects the path once into pixels and requests a repaint.
 * paintEvent draws the path, then the marks, each three times, shifted one world width left and
 * right, so they appear on every copy of the world in the picture.
 */
#include "world_map_view.h"

#include "geodesics.h"
#include "picture_loading.h"

#include <QPainter>
#include <QPolygonF>

WorldMapView::WorldMapView(QWidget *parent)
    : QWidget(parent)
    , map_(picture(QStringLiteral(":/locatron/world_map.png")))
    , projection_(WorldMapProjection::fromFile(QStringLiteral(":/locatron/world_map.json")))
{
    setFixedSize(map_.size());
}

void WorldMapView::showPlaces(std::optional<GeoPoint> home, std::optional<GeoPoint> target)
{
    home_ = home;
    target_ = target;
    pathPixels_.clear();
    // Without both places or without a projection, pathPixels_ stays empty and no line is drawn.
    if (home && target && projection_) {
        // The picture repeats the world, and the line is drawn once per copy.
        for (const GeoPoint &p : drawnShortPath(*home, *target))
            pathPixels_ << projection_->project(p.lon, p.lat);
    }
    update();
}

std::optional<QPointF> WorldMapView::pixelOf(GeoPoint point) const
{
    if (!projection_)
        return std::nullopt;
    return projection_->project(point.lon, point.lat);
}

void WorldMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, map_);
    if (!projection_)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Every copy of the path first, so that no copy of it crosses a mark.
    const double world = projection_->worldWidth();
    if (pathPixels_.size() > 1) {
        painter.setPen(QPen(colours::MapPath, 2));
        for (const double shift : {-world, 0.0, world})
            painter.drawPolyline(QPolygonF(pathPixels_).translated(shift, 0));
    }
    painter.setPen(QPen(Qt::black, 1));
    const auto mark = [&](std::optional<GeoPoint> place, const QColor &colour) {
        if (!place)
            return;
        painter.setBrush(colour);
        for (const double shift : {-world, 0.0, world})
            painter.drawEllipse(*pixelOf(*place) + QPointF(shift, 0), 4.5, 4.5);
    };
    mark(target_, TargetColour);
    mark(home_, colours::MapHome);
}
