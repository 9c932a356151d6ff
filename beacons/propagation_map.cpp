#include "propagation_map.h"

#include "control_builders.h"
#include "daylight_shading.h"
#include "design_fonts.h"
#include "picture_loading.h"
#include "twips.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

const QColor SunColour(0xFF, 0xE0, 0x00);
const QColor LineBackground(0x00, 0x00, 0x40);
// After the monitor's own half-second ticks at the same boundary.
constexpr int MinuteLagMs = 20;

// Where a polyline is drawn, as small rectangles along it: all that repaints when it comes or goes.
QRegion regionAlong(const QList<QPolygonF> &pieces)
{
    QRegion region;
    for (const QPolygonF &piece : pieces)
        for (qsizetype i = 1; i < piece.size(); ++i)
            region
                += QRectF(piece.at(i - 1), piece.at(i)).normalized().adjusted(-3, -3, 3, 3).toAlignedRect();
    return region;
}

// The pixels where two shadings differ, row by row, in logical pixels; everything if they are of
// different sizes. A minute moves the twilight band by a quarter of a degree.
QRegion changedBetween(const QImage &before, const QImage &after)
{
    if (before.size() != after.size() || before.devicePixelRatio() != after.devicePixelRatio())
        return QRegion(QRect(QPoint(0, 0), after.deviceIndependentSize().toSize()));
    const qreal scale = after.devicePixelRatio();
    QRegion region;
    for (int y = 0; y < after.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        int first = 0;
        int last = after.width() - 1;
        while (first <= last && a[first] == b[first])
            ++first;
        while (last >= first && a[last] == b[last])
            --last;
        if (first <= last)
            region += QRectF(first / scale, y / scale, (last - first + 1) / scale, 1 / scale).toAlignedRect();
    }
    return region;
}

constexpr double HomeRadius = 4.0;

// A red dot on the operator's home. It lies above the beacon labels (their sites are often near
// home), takes no clicks, and is the only thing it paints.
class HomeMark : public QWidget
{
public:
    explicit HomeMark(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("homeMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(QStringLiteral("Home"));
        const int side = int(std::ceil(2 * HomeRadius)) + 3;
        resize(side, side);
    }
    void centreOn(QPointF at) { move((at - QPointF(width(), height()) / 2.0).toPoint()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(colours::MapHome);
        painter.drawEllipse(QRectF(rect()).center(), HomeRadius, HomeRadius);
    }
};

bool samePlace(const std::optional<GeoPoint> &a, const std::optional<GeoPoint> &b)
{
    return a.has_value() == b.has_value() && (!a || (a->lat == b->lat && a->lon == b->lon));
}

} // namespace

PropagationMap::PropagationMap(QWidget *parent, QRect mapGeometry, QPoint lineTopLeft)
    : QWidget(parent)
    , map_(picture(QStringLiteral(":/beacons/world_map.png")))
    , projection_(WorldMapProjection::fromFile(QStringLiteral(":/beacons/world_map.json")))
{
    setObjectName(QStringLiteral("propagationMap"));
    setGeometry(mapGeometry);
    // Clicks go to the map and the labels as before.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It draws the map picture itself, under the shading, so that nothing beneath it (the map
    // control, the window's stretched background) is painted again when a label on it repaints.
    setAttribute(Qt::WA_OpaquePaintEvent);

    pathLabel_ = makeLabel(parent, "pathLabel", QString(), QRect(lineTopLeft, QSize(0, twips(225))),
        colours::PaleYellow, tahoma(8.25, true), LineBackground);
    pathLabel_->setContentsMargins(4, 0, 4, 0);

    minuteTimer_ = new WallClockTimer(60'000, MinuteLagMs, this);
    minuteTimer_->setObjectName(QStringLiteral("minuteTimer"));
    connect(minuteTimer_, &WallClockTimer::timeout, this, &PropagationMap::refresh);
    minuteTimer_->start();

    settingsWatcher_ = new QFileSystemWatcher(this);
    connect(settingsWatcher_, &QFileSystemWatcher::fileChanged, this, &PropagationMap::settingsChanged);
    connect(settingsWatcher_, &QFileSystemWatcher::directoryChanged, this, &PropagationMap::settingsChanged);
    watchSettings();
    // The sun, the shading and home are worked out when the monitor loads (refresh()), just before
    // it is shown.
}

void PropagationMap::watchSettings()
{
    // QSettings replaces its file when it writes, which ends a watch on the file itself; the
    // folder's watch sees the new one arrive (and the folder itself may come only later).
    const QFileInfo file(locatronSettingsFile());
    for (QString path = file.absolutePath(); !path.isEmpty(); path = QFileInfo(path).absolutePath()) {
        if (QFileInfo::exists(path)) {
            if (!settingsWatcher_->directories().contains(path))
                settingsWatcher_->addPath(path);
            break;
        }
        if (QFileInfo(path).isRoot())
            break;
    }
    if (file.exists() && !settingsWatcher_->files().contains(file.absoluteFilePath()))
        settingsWatcher_->addPath(file.absoluteFilePath());
}

void PropagationMap::settingsChanged()
{
    watchSettings();
    readHome();
}

void PropagationMap::refresh()
{
    // Only what changed is painted again: the twilight band's move, the sun's mark and the path.
    QRegion dirty = sunMark();
    sun_ = sunPosition(wallClock().now());
    dirty += sunMark();
    if (projection_) {
        const QImage before = shading_;
        shading_ = daylightShading::overlay(*projection_, size(), devicePixelRatioF(), sun_);
        dirty += changedBetween(before, shading_);
    }
    // The folder watch tells of a new home at once; this reading catches one a watch missed.
    if (takeHome()) {
        dirty = rect();
        placeHomeMarks();
    }
    // The word for the beacon's light follows the sun as well.
    dirty += updatePath();
    composed_ = QImage();
    update(dirty);
}

void PropagationMap::placeHomeMarks()
{
    QList<QPointF> places;
    if (home_ && projection_) {
        // Each place the picture shows it: it repeats a strip of the world at its edges.
        const double world = projection_->worldWidth();
        for (const double shift : {-world, 0.0, world}) {
            const QPointF at = projection_->project(home_->lon, home_->lat) + QPointF(shift, 0);
            if (at.x() > -HomeRadius && at.x() < width() + HomeRadius)
                places << at;
        }
    }
    while (homeMarks_.size() < places.size()) {
        auto *mark = new HomeMark(parentWidget());
        // Just above the beacon labels, which lie under the path's line; under all the rest.
        mark->stackUnder(pathLabel_);
        homeMarks_ << mark;
    }
    for (qsizetype i = 0; i < homeMarks_.size(); ++i) {
        auto *mark = static_cast<HomeMark *>(homeMarks_.at(i));
        if (i < places.size())
            mark->centreOn(pos() + places.at(i));
        mark->setVisible(i < places.size());
    }
}

QRegion PropagationMap::sunMark() const
{
    if (!projection_)
        return {};
    QRegion region;
    const QPointF at = projection_->project(sun_.subsolarLongitude, sun_.subsolarLatitude);
    for (const double shift : {-projection_->worldWidth(), 0.0, projection_->worldWidth()})
        region += QRectF(at + QPointF(shift - 8, -8), QSizeF(16, 16)).toAlignedRect();
    return region;
}

bool PropagationMap::takeHome()
{
    const std::optional<GeoPoint> home = locatronHome();
    if (samePlace(home, home_))
        return false;
    home_ = home;
    return true;
}

void PropagationMap::readHome()
{
    if (!takeHome())
        return;
    placeHomeMarks();
    updatePath();
    composed_ = QImage();
    update();
}

void PropagationMap::showBeacon(std::optional<int> beacon)
{
    if (beacon == beacon_)
        return;
    beacon_ = beacon;
    keepLine_ = true;
    const QRegion dirty = updatePath();
    composed_ = QImage();
    update(dirty);
}

void PropagationMap::clearBeacon()
{
    showBeacon(std::nullopt);
    keepLine_ = false;
    updatePath();
}

QRegion PropagationMap::updatePath()
{
    QRegion dirty = regionAlong(path_);
    path_.clear();
    QString line;
    if (!home_) {
        line = HomeHint;
    } else if (beacon_) {
        const GeoPoint site = beaconSite(*beacon_);
        if (projection_)
            path_ = pathOnMap(*projection_, width(), *home_, site);
        const double altitude = sunAltitude(sun_, site.lat, site.lon);
        line = pathLine(pathBetween(*home_, site), daylightAt(altitude));
    } else if (keepLine_ && pathLabel_->text() != HomeHint) {
        // Between two marks of the same run the line stays as it was: hidden and shown again at
        // every slot, it would be lost to anyone reading the window by screen review.
        line = pathLabel_->text();
    }
    pathLabel_->setText(line);
    pathLabel_->adjustSize();
    pathLabel_->setVisible(!line.isEmpty());
    return dirty + regionAlong(path_);
}

void PropagationMap::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!projection_) {
        painter.drawPixmap(0, 0, map_);
        return;
    }
    // Painted at another scale (another screen, a picture at 2x): the shading is worked out once
    // more at that scale, so its edge stays as fine as the device's pixels.
    const qreal scale = painter.device()->devicePixelRatioF();
    if (shading_.devicePixelRatio() != scale) {
        shading_ = daylightShading::overlay(*projection_, size(), scale, sun_);
        composed_ = QImage();
    }
    if (composed_.isNull())
        composed_ = composed();
    // The labels on the map repaint every second (the UTC time) or so, and the map under them
    // with them: that costs only a copy of the part they cover.
    const QRect area = event->rect();
    painter.drawImage(area, composed_, QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale));
}

QImage PropagationMap::composed() const
{
    QImage image(shading_.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(shading_.devicePixelRatio());
    QPainter painter(&image);
    // The picture as the map control shows it, at any scale.
    painter.drawPixmap(0, 0, map_);
    painter.drawImage(0, 0, shading_);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!path_.isEmpty()) {
        painter.setPen(QPen(colours::MapPath, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QPolygonF &piece : std::as_const(path_))
            painter.drawPolyline(piece);
    }
    // A mark at each place the picture shows it (it repeats a strip of the world at its edges).
    const double world = projection_->worldWidth();
    const auto mark = [&](GeoPoint place, const QColor &fill, double radius) {
        painter.setBrush(fill);
        for (const double shift : {-world, 0.0, world}) {
            const QPointF at = projection_->project(place.lon, place.lat) + QPointF(shift, 0);
            if (at.x() > -radius && at.x() < width() + radius)
                painter.drawEllipse(at, radius, radius);
        }
    };
    painter.setPen(QPen(QColor(0xC0, 0x60, 0x00), 1.5));
    mark({sun_.subsolarLatitude, sun_.subsolarLongitude}, SunColour, 5.0);
    return image;
}
