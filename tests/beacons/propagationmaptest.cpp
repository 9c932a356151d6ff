#include "beacon_monitor_form.h"
#include "main_window.h"
#include "pixel_near.h"
#include "propagation_map.h"
#include "test_environment.h"
#include "wall_clock_timer.h"
#include "window_controls.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

const QColor IdleBeacon(0xC0, 0x00, 0x00);

void setLocatronHome(const QString &home)
{
    QSettings locatron(QStringLiteral("Sparvane"), QStringLiteral("Locatron"));
    if (home.isEmpty())
        locatron.remove(QStringLiteral("home"));
    else
        locatron.setValue(QStringLiteral("home"), home);
}

int grey(const QColor &colour)
{
    return qGray(colour.rgb());
}

} // namespace

// The monitor's map as a propagation map: the night side shaded from the shared clock, the sun,
// the operator's home from Locatron's setting, and the path and its line for the beacon on the air.
class PropagationMapTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void noonIsAsBrightAsTheBareMapAndMidnightIsShaded_data();
    void noonIsAsBrightAsTheBareMapAndMidnightIsShaded();
    void labelsAreNeverShaded();
    void homeMarkAndPathShowForLocatronsHome();
    void homeMarkLiesAboveTheBeaconLabels();
    void withoutHomeAHintAndNoPath();
    void followsLocatronsHomeWhileOpen();
    void pathGoesWithTheMark();
    void shadingFollowsTheClockEachMinute();

private:
    // Opens the monitor at a moment, with Locatron's home set beforehand if one is given.
    BeaconMonitor *open(const QDateTime &now, const QString &home = QString());
    [[nodiscard]] PropagationMap *map() const;
    // The monitor as drawn at a scale, with the map's overlay shown or hidden.
    [[nodiscard]] QImage drawn(qreal scale, bool overlay) const;
    void markBeacon(const QString &callSign);

    std::unique_ptr<TestEnvironment> env_;
    BeaconMonitor *monitor_ = nullptr;
};

BeaconMonitor *PropagationMapTest::open(const QDateTime &now, const QString &home)
{
    env_ = std::make_unique<TestEnvironment>(now);
    if (!home.isEmpty())
        setLocatronHome(home);
    loadMainWindow();
    defineBeaconMonitor();
    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    return monitor_;
}

void PropagationMapTest::cleanup()
{
    monitor_ = nullptr;
    env_.reset();
}

PropagationMap *PropagationMapTest::map() const
{
    return monitor_->findChild<PropagationMap *>(QStringLiteral("propagationMap"));
}

QImage PropagationMapTest::drawn(qreal scale, bool overlay) const
{
    map()->setVisible(overlay);
    QImage image(monitor_->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    monitor_->render(&image);
    map()->setVisible(true);
    return image;
}

void PropagationMapTest::markBeacon(const QString &callSign)
{
    // A 20 m schedule with the beacon due at this minute and second of the PC's local hour; the
    // band is chosen and the schedule check finds the beacon, as it would on the air.
    const QTime local = env_->clock().now().toLocalTime().time();
    QFile schedule(QDir(env_->folder()).filePath(QStringLiteral("14.100.txt")));
    QVERIFY(schedule.open(QIODevice::WriteOnly));
    schedule.write(
        QStringLiteral("0:%1 %2\r\n").arg(local.toString(QStringLiteral("mm:ss")), callSign).toLatin1());
    schedule.close();
    QTest::mouseClick(control<QPushButton>(monitor_, "Command2"), Qt::LeftButton);
    fire(monitor_, "Timer1");
    fire(monitor_, "Timer2");
}

void PropagationMapTest::noonIsAsBrightAsTheBareMapAndMidnightIsShaded_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("northern winter") << QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC) << 1.0;
    QTest::newRow("northern summer, 2x") << QDateTime(QDate(2026, 6, 21), QTime(12, 0), Qt::UTC) << 2.0;
}

void PropagationMapTest::noonIsAsBrightAsTheBareMapAndMidnightIsShaded()
{
    QFETCH(QDateTime, now);
    QFETCH(qreal, scale);
    QVERIFY(open(now));
    const PropagationMap *propagation = map();
    QVERIFY(propagation && propagation->projection());
    const QImage shaded = drawn(scale, true);
    const QImage bare = drawn(scale, false);
    // Local noon on the Gulf of Guinea (0.4° W of Greenwich) and local midnight over the Pacific
    // (179.6° E, shown at the map's left edge), away from every label.
    const WorldMapProjection &projection = *propagation->projection();
    const QPointF mapAt = propagation->geometry().topLeft();
    const QPointF noon = mapAt + projection.project(propagation->sun().subsolarLongitude, -8.0);
    const QPointF midnight
        = mapAt + projection.project(propagation->sun().subsolarLongitude + 180.0 - 360.0, 8.0);
    for (const QPointF logical : {noon, midnight, noon + QPointF(0.5, 0.5)}) {
        const QPoint device = (logical * scale).toPoint();
        const QColor before = bare.pixelColor(device);
        const QColor after = shaded.pixelColor(device);
        if (logical == midnight) {
            // Clearly shaded: under half as bright.
            QVERIFY2(grey(after) * 2 < grey(before),
                qPrintable(QStringLiteral("%1 %2").arg(grey(after)).arg(grey(before))));
        } else {
            QCOMPARE(after, before);
        }
    }
    // And the bare map in the window is the picture itself.
    QImage picture(QStringLiteral(SPARVANE_RESOURCES "/beacons/world_map.png"));
    if (scale == 1.0)
        QCOMPARE(shaded.pixelColor(noon.toPoint()), picture.pixelColor((noon - mapAt).toPoint()));
}

void PropagationMapTest::labelsAreNeverShaded()
{
    // At noon UTC Hawaii's beacon and the bottom texts lie in the night.
    QVERIFY(open(QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC)));
    const QImage shaded = drawn(1.0, true);
    const QLabel *hawaii = monitor_->findChild<QLabel *>(QStringLiteral("Beacon_KH6WO"));
    QVERIFY(hawaii);
    const QPoint corner = hawaii->geometry().topLeft() + QPoint(1, 1);
    QCOMPARE(shaded.pixelColor(corner), IdleBeacon);
    // ... while the map beside it is shaded.
    const QImage bare = drawn(1.0, false);
    const QPoint beside = hawaii->geometry().topLeft() + QPoint(-4, 4);
    QVERIFY(grey(shaded.pixelColor(beside)) * 2 < grey(bare.pixelColor(beside)));
    // "UTC Time" lies in the night and keeps its full cyan.
    const QLabel *utc = control<QLabel>(monitor_, "Label7");
    bool cyan = false;
    for (int x = utc->geometry().left(); x <= utc->geometry().right(); ++x)
        cyan |= shaded.pixelColor(x, utc->geometry().center().y()) == QColor(0x00, 0xFF, 0xFF);
    QVERIFY(cyan);
}

void PropagationMapTest::homeMarkAndPathShowForLocatronsHome()
{
    QVERIFY(open(QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC), QStringLiteral("JO65ha")));
    PropagationMap *propagation = map();
    QVERIFY(propagation->home());
    QVERIFY(std::abs(propagation->home()->lat - 55.020833) < 1e-5);
    QVERIFY(std::abs(propagation->home()->lon - 12.625) < 1e-5);
    QVERIFY(propagation->pathPieces().isEmpty());

    markBeacon(QStringLiteral("ZL6B"));
    // 18,016,686.39 m at 45.392° by GeodSolve (tests/beacons/data/beacon_paths.txt); 10:00 on a
    // summer morning in New Zealand.
    QCOMPARE(
        propagation->pathLabel()->text(), QStringLiteral("18,017 km · 45° (LP 225°) · beacon in daylight"));
    QVERIFY(propagation->pathLabel()->isVisibleTo(monitor_));
    QVERIFY(!propagation->pathLabel()->geometry().intersects(propagation->geometry().adjusted(0, 30, 0, 0)));
    QVERIFY(!propagation->pathPieces().isEmpty());

    const QImage shown = monitor_->grab().toImage();
    const QPointF mapAt = propagation->geometry().topLeft();
    const WorldMapProjection &projection = *propagation->projection();
    const QPointF home = mapAt + projection.project(12.625, 55.020833);
    QVERIFY(pixelNear(
        shown, home, [](const QColor &c) { return c.red() > 220 && c.green() < 120 && c.blue() < 120; }));
    // The path leaves home towards the north-east.
    const QPointF onPath = mapAt + propagation->pathPieces().first().at(3);
    QVERIFY(onPath.x() > home.x() && onPath.y() < home.y());
    QVERIFY(pixelNear(shown, onPath,
        [](const QColor &c) { return c.red() > 220 && c.green() > 90 && c.green() < 170 && c.blue() < 80; }));

    // The beacon in darkness, and on the grey line.
    env_->clock().set(QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC));
    propagation->refresh();
    QVERIFY(propagation->pathLabel()->text().endsWith(QStringLiteral("· beacon in darkness")));
    env_->clock().set(QDateTime(QDate(2026, 12, 21), QTime(16, 20), Qt::UTC));
    propagation->refresh();
    QVERIFY(propagation->pathLabel()->text().endsWith(QStringLiteral("· beacon on the grey line")));
}

// A home in New England lies where the 4U1UN label is: the mark is drawn over the label, marked or not.
void PropagationMapTest::homeMarkLiesAboveTheBeaconLabels()
{
    QVERIFY(open(QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC), QStringLiteral("FN31pr")));
    PropagationMap *propagation = map();
    const QPointF home = propagation->geometry().topLeft()
        + propagation->projection()->project(propagation->home()->lon, propagation->home()->lat);
    QLabel *label = monitor_->findChild<QLabel *>(QStringLiteral("Beacon_4U1UN"));
    QVERIFY(label->geometry().contains(home.toPoint()));
    const auto homeRed = [](const QColor &c) { return c.red() > 220 && c.green() < 120 && c.blue() < 120; };
    QVERIFY(pixelNear(monitor_->grab().toImage(), home, homeRed));
    markBeacon(QStringLiteral("4U1UN"));
    QCOMPARE(label->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0x00));
    QVERIFY(pixelNear(monitor_->grab().toImage(), home, homeRed));
    // It takes no clicks: the label under it is still followed.
    QVERIFY(propagation->homeMarks().first()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void PropagationMapTest::withoutHomeAHintAndNoPath()
{
    QVERIFY(open(QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC)));
    PropagationMap *propagation = map();
    QVERIFY(!propagation->home());
    QCOMPARE(propagation->pathLabel()->text(), QStringLiteral("Set your locator in Locatron"));
    QVERIFY(propagation->pathLabel()->isVisibleTo(monitor_));
    markBeacon(QStringLiteral("ZL6B"));
    QVERIFY(propagation->pathPieces().isEmpty());
    QCOMPARE(propagation->pathLabel()->text(), QStringLiteral("Set your locator in Locatron"));
    // The sun and the night side all the same.
    const QImage shown = drawn(1.0, true);
    const QImage bare = drawn(1.0, false);
    const QPointF sun = propagation->geometry().topLeft()
        + propagation->projection()->project(
            propagation->sun().subsolarLongitude, propagation->sun().subsolarLatitude);
    QVERIFY(pixelNear(
        shown, sun, [](const QColor &c) { return c.red() > 220 && c.green() > 190 && c.blue() < 60; }));
    QVERIFY(shown != bare);
}

void PropagationMapTest::followsLocatronsHomeWhileOpen()
{
    QVERIFY(open(QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC)));
    PropagationMap *propagation = map();
    markBeacon(QStringLiteral("VK6RBP"));
    QVERIFY(!propagation->home());

    // Locatron, another program, stores a home: the monitor notices without a tick of its own.
    setLocatronHome(QStringLiteral("FN31pr"));
    QTRY_VERIFY(propagation->home().has_value());
    QTRY_COMPARE(propagation->pathLabel()->text(),
        QStringLiteral("18,690 km · 322° (LP 142°) · beacon on the grey line"));
    QVERIFY(!propagation->pathPieces().isEmpty());

    setLocatronHome(QString());
    QTRY_VERIFY(!propagation->home().has_value());
    QTRY_COMPARE(propagation->pathLabel()->text(), QStringLiteral("Set your locator in Locatron"));
    QVERIFY(propagation->pathPieces().isEmpty());
}

void PropagationMapTest::pathGoesWithTheMark()
{
    QVERIFY(open(QDateTime(QDate(2026, 6, 21), QTime(9, 0), Qt::UTC), QStringLiteral("PM95vr")));
    PropagationMap *propagation = map();
    markBeacon(QStringLiteral("CS3B"));
    QCOMPARE(
        propagation->pathLabel()->text(), QStringLiteral("12,049 km · 340° (LP 160°) · beacon in daylight"));
    // A band choice after the beacon's slot clears the mark, and with it the path and its line.
    env_->clock().advance(10'000);
    QTest::mouseClick(control<QPushButton>(monitor_, "Command2"), Qt::LeftButton);
    QVERIFY(propagation->pathPieces().isEmpty());
    QVERIFY(!propagation->pathLabel()->isVisibleTo(monitor_));
    // A call sign that names no beacon marks nothing, and draws no path.
    markBeacon(QStringLiteral("RR90"));
    QVERIFY(propagation->pathPieces().isEmpty());
}

void PropagationMapTest::shadingFollowsTheClockEachMinute()
{
    QVERIFY(open(QDateTime(QDate(2026, 12, 21), QTime(12, 0, 30), Qt::UTC)));
    PropagationMap *propagation = map();
    QCOMPARE(propagation->minuteTimer()->interval(), 60'000);
    QVERIFY(propagation->minuteTimer()->isActive());
    const double before = propagation->sun().subsolarLongitude;
    const QImage earlier = drawn(1.0, true);
    // An hour on, the sun has gone 15° west.
    env_->clock().advance(3'600'000);
    QCOMPARE(propagation->sun().subsolarLongitude, before);
    emit propagation->minuteTimer()->timeout();
    QVERIFY(std::abs(propagation->sun().subsolarLongitude - (before - 15.0)) < 0.01);
    QVERIFY(drawn(1.0, true) != earlier);
    // Opening the monitor again takes the clock afresh.
    env_->clock().advance(3'600'000);
    monitor_->Form_Load();
    QVERIFY(std::abs(propagation->sun().subsolarLongitude - (before - 30.0)) < 0.02);
}

QTEST_MAIN(PropagationMapTest)
#include "propagationmaptest.moc"
