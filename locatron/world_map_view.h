#pragma once

#include "control_builders.h"
#include "locator.h"
#include "world_map_projection.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <optional>

// The beacon monitor's world map with home, the other station and the short path between them.
class WorldMapView : public QWidget
{
    Q_OBJECT
public:
    explicit WorldMapView(QWidget *parent = nullptr);

    // The marks' colours, which the window's field names share.
    static inline const QColor &HomeColour = colours::MapHome;
    static inline const QColor TargetColour {0x40, 0xE0, 0x40};

    // Either place may be missing; the path is drawn when both are there.
    void showPlaces(std::optional<GeoPoint> home, std::optional<GeoPoint> target);

    [[nodiscard]] bool hasProjection() const { return projection_.has_value(); }
    [[nodiscard]] const std::optional<WorldMapProjection> &projection() const { return projection_; }
    // Where a point lies on the picture (the copy of the world between its left and right edges).
    [[nodiscard]] std::optional<QPointF> pixelOf(GeoPoint point) const;
    // The short path as drawn, one point per step, longitudes kept continuous across 180°.
    [[nodiscard]] const QList<QPointF> &pathPixels() const { return pathPixels_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap map_;
    std::optional<WorldMapProjection> projection_;
    std::optional<GeoPoint> home_;
    std::optional<GeoPoint> target_;
    QList<QPointF> pathPixels_;
};
