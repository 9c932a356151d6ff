#include "propagation_map.h"

#include "controls.h"
#include "daylight_shading.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"
#include "window_style.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPainter>

namespace {

const QColor PathColour(0xFF, 0x80, 0x00);
const QColor HomeColour(0xFF, 0x50, 0x50);
const QColor SunColour(0xFF, 0xE0, 0x00);
const QColor LineBackground(0x00, 0x00, 0x40);
// After the monitor's own half-second ticks at the same boundary.
constexpr int MinuteLagMs = 20;

} // namespace

PropagationMap::PropagationMap(QWidget *parent, QRect mapGeometry, QPoint lineTopLeft)
    : QWidget(parent)
    , projection_(WorldMapProjection::fromFile(QStringLiteral(":/beacons/world_map.json")))
{
    setObjectName(QStringLiteral("propagationMap"));
    setGeometry(mapGeometry);
    // Clicks go to the map and the labels as before.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);

    pathLabel_ = makeLabel(parent, "pathLabel", QString(),
        QRect(lineTopLeft, QSize(0, twipsRect(0, 0, 0, 225).height())), colours::PaleYellow,
        tahoma(8.25, true), LineBackground);
    pathLabel_->setContentsMargins(4, 0, 4, 0);

    minuteTimer_ = new WallClockTimer(60'000, MinuteLagMs, this);
    minuteTimer_->setObjectName(QStringLiteral("minuteTimer"));
    connect(minuteTimer_, &WallClockTimer::timeout, this, &PropagationMap::refresh);
    minuteTimer_->start();

    settingsWatcher_ = new QFileSystemWatcher(this);
    connect(settingsWatcher_, &QFileSystemWatcher::fileChanged, this, &PropagationMap::settingsChanged);
    connect(settingsWatcher_, &QFileSystemWatcher::directoryChanged, this, &PropagationMap::settingsChanged);
    watchSettings();
    refresh();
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
    sun_ = sunPosition(wallClock().now());
    if (projection_)
        shading_ = daylightShading::overlay(*projection_, size(), devicePixelRatioF(), sun_);
    home_ = locatronHome();
    // The word for the beacon's light follows the sun as well.
    updatePath();
    update();
}

void PropagationMap::readHome()
{
    const std::optional<GeoPoint> home = locatronHome();
    const bool same = home.has_value() == home_.has_value()
        && (!home || (home->lat == home_->lat && home->lon == home_->lon));
    if (same)
        return;
    home_ = home;
    updatePath();
    update();
}

void PropagationMap::showBeacon(std::optional<int> beacon)
{
    if (beacon == beacon_)
        return;
    beacon_ = beacon;
    updatePath();
    update();
}

void PropagationMap::updatePath()
{
    path_.clear();
    QString line;
    if (!home_) {
        line = HomeHint;
    } else if (beacon_) {
        const GeoPoint site = beaconSite(*beacon_);
        if (projection_)
            path_ = pathOnMap(*projection_, width(), *home_, site);
        const double altitude = sunAltitude(sunPosition(wallClock().now()), site.lat, site.lon);
        line = pathLine(pathBetween(*home_, site), daylightAt(altitude));
    }
    pathLabel_->setText(line);
    pathLabel_->adjustSize();
    pathLabel_->setVisible(!line.isEmpty());
}

void PropagationMap::paintEvent(QPaintEvent *)
{
    if (!projection_)
        return;
    QPainter painter(this);
    // Painted at another scale (another screen, a picture at 2x): the shading is worked out once
    // more at that scale, so its edge stays as fine as the device's pixels.
    const qreal scale = painter.device()->devicePixelRatioF();
    if (shading_.devicePixelRatio() != scale)
        shading_ = daylightShading::overlay(*projection_, size(), scale, sun_);
    painter.drawImage(0, 0, shading_);
    painter.setRenderHint(QPainter::Antialiasing);

    if (!path_.isEmpty()) {
        painter.setPen(QPen(PathColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
    if (home_) {
        painter.setPen(QPen(Qt::black, 1));
        mark(*home_, HomeColour, 4.0);
    }
}
