#pragma once

#include "locator.h"
#include "propagation_path.h"
#include "solar_position.h"
#include "world_map_projection.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPolygonF>
#include <QRegion>
#include <QWidget>

#include <optional>

class QFileSystemWatcher;
class QLabel;
class WallClockTimer;

// What the beacon monitor's world map shows of the sun and the path: laid over the map picture and
// under the labels, it shades the night side, marks the point with the sun overhead and the
// operator's home (from Locatron's setting), and draws the short path to the beacon on the air.
// A line above the map gives that path's distance and headings. The shading is worked out once a
// minute into a cached picture; painting only copies it.
class PropagationMap : public QWidget
{
    Q_OBJECT
public:
    // `mapGeometry`: where the map picture lies on the parent; `lineTopLeft`: where the path line
    // starts, a label beside the map on the parent, so that the map never covers it.
    PropagationMap(QWidget *parent, QRect mapGeometry, QPoint lineTopLeft);

    static inline const QString HomeHint = QStringLiteral("Set your locator in Locatron");

    // Takes the sun from the wall clock and home from Locatron's setting again.
    void refresh();
    // The beacon (index into beacons()) whose path to draw, or none; with none the line keeps
    // the last beacon's figures until the next one is shown.
    void showBeacon(std::optional<int> beacon);
    // No beacon, and no line for one: another band is being followed.
    void clearBeacon();

    [[nodiscard]] std::optional<int> beacon() const { return beacon_; }
    [[nodiscard]] const SunPosition &sun() const { return sun_; }
    [[nodiscard]] std::optional<GeoPoint> home() const { return home_; }
    [[nodiscard]] const QList<QPolygonF> &pathPieces() const { return path_; }
    [[nodiscard]] QLabel *pathLabel() const { return pathLabel_; }
    [[nodiscard]] const std::optional<WorldMapProjection> &projection() const { return projection_; }
    [[nodiscard]] WallClockTimer *minuteTimer() const { return minuteTimer_; }
    // The home marks: above the beacon labels, so a label never hides home.
    [[nodiscard]] const QList<QWidget *> &homeMarks() const { return homeMarks_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Takes Locatron's home if it has changed; true when it has.
    bool takeHome();
    void readHome();
    void settingsChanged();
    // Works out the path and its line again; returns where the old and the new path lie.
    QRegion updatePath();
    [[nodiscard]] QRegion sunMark() const;
    // The shading with the path and the marks drawn on it, at the shading's scale.
    [[nodiscard]] QImage composed() const;
    void watchSettings();
    // Puts a home mark at each place the picture shows home, or none without a home.
    void placeHomeMarks();

    QPixmap map_;
    std::optional<WorldMapProjection> projection_;
    SunPosition sun_;
    QImage shading_;
    QImage composed_; // null when something on it changed since it was drawn
    std::optional<GeoPoint> home_;
    std::optional<int> beacon_;
    bool keepLine_ = true;
    QList<QPolygonF> path_;
    QLabel *pathLabel_ = nullptr;
    QList<QWidget *> homeMarks_;
    WallClockTimer *minuteTimer_ = nullptr;
    QFileSystemWatcher *settingsWatcher_ = nullptr;
};
