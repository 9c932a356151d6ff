#include "daylight_shading.h"

#include <QFile>
#include <QTest>

#include <cmath>

// The night side of the monitor's map: which pixels the overlay darkens, and how much.
class DaylightShadingTest : public QObject
{
    Q_OBJECT

private:
    WorldMapProjection projection_;
    static constexpr QSize Map {540, 349};

    [[nodiscard]] static int alphaAt(const QImage &overlay, QPointF logical)
    {
        const qreal scale = overlay.devicePixelRatio();
        return qAlpha(overlay.pixel(int(logical.x() * scale), int(logical.y() * scale)));
    }
    [[nodiscard]] QPointF at(double lat, double lon) const
    {
        // The copy of the place that lies on the picture.
        QPointF p = projection_.project(lon, lat);
        if (p.x() < 0)
            p.rx() += projection_.worldWidth();
        if (p.x() >= Map.width())
            p.rx() -= projection_.worldWidth();
        return p;
    }

private slots:
    void initTestCase();
    void shadesPlacesByTheSunsAltitudeThere_data();
    void shadesPlacesByTheSunsAltitudeThere();
    void noonIsClearAndMidnightIsShaded_data();
    void noonIsClearAndMidnightIsShaded();
    void twilightDarkensStepByStep();
    void twiceTheScaleHasTwiceThePixels();
};

void DaylightShadingTest::initTestCase()
{
    QFile file(QStringLiteral(SPARVANE_RESOURCES "/beacons/world_map.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto projection = WorldMapProjection::fromJson(file.readAll());
    QVERIFY(projection);
    projection_ = *projection;
}

// At 21:00 UTC on 21 December 2026 it is 11:00 in Hawaii, 05:00 in Perth (dawn: the sun rises
// there at 05:10) and 21:00 in London.
void DaylightShadingTest::shadesPlacesByTheSunsAltitudeThere_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("light");
    QTest::newRow("Honolulu, late morning") << 21.31 << -157.86 << int(Daylight::Day);
    QTest::newRow("Perth, dawn") << -31.95 << 115.86 << int(Daylight::GreyLine);
    QTest::newRow("London, evening") << 51.51 << -0.13 << int(Daylight::Night);
    QTest::newRow("North Pole, polar night") << 89.0 << 0.0 << int(Daylight::Night);
    QTest::newRow("Antarctica, polar day") << -80.0 << 60.0 << int(Daylight::Day);
}

void DaylightShadingTest::shadesPlacesByTheSunsAltitudeThere()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, light);
    const SunPosition sun = sunPosition(QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC));
    const QImage overlay = daylightShading::overlay(projection_, Map, 1.0, sun);
    const int alpha = alphaAt(overlay, at(lat, lon));
    switch (Daylight(light)) {
    case Daylight::Day:
        QCOMPARE(alpha, 0);
        break;
    case Daylight::GreyLine:
        QVERIFY2(alpha > 0 && alpha < daylightShading::NightAlpha, qPrintable(QString::number(alpha)));
        break;
    case Daylight::Night:
        QCOMPARE(alpha, daylightShading::NightAlpha);
        break;
    }
}

void DaylightShadingTest::noonIsClearAndMidnightIsShaded_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::newRow("northern winter") << QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);
    QTest::newRow("northern summer") << QDateTime(QDate(2026, 6, 21), QTime(3, 30), Qt::UTC);
    QTest::newRow("2040") << QDateTime(QDate(2040, 3, 1), QTime(18, 45), Qt::UTC);
}

void DaylightShadingTest::noonIsClearAndMidnightIsShaded()
{
    QFETCH(QDateTime, moment);
    const SunPosition sun = sunPosition(moment);
    const QImage overlay = daylightShading::overlay(projection_, Map, 1.0, sun);
    // Local noon and midnight along the latitudes the sun reaches at noon and misses at midnight.
    for (const double lat : {-20.0, 0.0, 20.0}) {
        QCOMPARE(alphaAt(overlay, at(lat, sun.subsolarLongitude)), 0);
        QCOMPARE(alphaAt(overlay, at(lat, sun.subsolarLongitude + 180.0)), daylightShading::NightAlpha);
    }
    // Black, premultiplied: only the alpha darkens what lies below.
    const QRgb night = overlay.pixel(at(0.0, sun.subsolarLongitude + 180.0).toPoint());
    QCOMPARE(qRed(night) + qGreen(night) + qBlue(night), 0);
}

void DaylightShadingTest::twilightDarkensStepByStep()
{
    QCOMPARE(daylightShading::alphaFor(10.0), 0);
    QCOMPARE(daylightShading::alphaFor(0.0), 0);
    QCOMPARE(daylightShading::alphaFor(-3.0), qRound(daylightShading::NightAlpha / 2.0));
    QCOMPARE(daylightShading::alphaFor(-6.0), daylightShading::NightAlpha);
    QCOMPARE(daylightShading::alphaFor(-50.0), daylightShading::NightAlpha);
    // Along the equator, out from the noon point, the shade never lightens and passes through
    // several levels within the band (6° of arc, 8.5 pixels), not one step.
    const SunPosition sun = sunPosition(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC));
    const QImage overlay = daylightShading::overlay(projection_, Map, 1.0, sun);
    const int row = int(at(0.0, 0.0).y());
    int previous = 0;
    QSet<int> levels;
    for (double lon = sun.subsolarLongitude; lon < sun.subsolarLongitude + 180.0; lon += 0.5) {
        const int alpha = alphaAt(overlay, QPointF(at(0.0, lon).x(), row));
        QVERIFY(alpha >= previous);
        previous = alpha;
        levels.insert(alpha);
    }
    QVERIFY(levels.size() >= 5);
}

void DaylightShadingTest::twiceTheScaleHasTwiceThePixels()
{
    const SunPosition sun = sunPosition(QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC));
    const QImage once = daylightShading::overlay(projection_, Map, 1.0, sun);
    const QImage twice = daylightShading::overlay(projection_, Map, 2.0, sun);
    QCOMPARE(twice.size(), Map * 2);
    QCOMPARE(twice.devicePixelRatio(), 2.0);
    QCOMPARE(once.size(), Map);
    // The same places in the same light, and the twilight band drawn in twice as many steps.
    for (const QPointF p : {at(21.31, -157.86), at(51.51, -0.13), at(-80.0, 60.0)})
        QCOMPARE(alphaAt(twice, p), alphaAt(once, p));
    const auto levelsOn = [](const QImage &image, int y) {
        QSet<int> levels;
        for (int x = 0; x < image.width(); ++x)
            levels.insert(qAlpha(image.pixel(x, y)));
        return levels.size();
    };
    QVERIFY(levelsOn(twice, 2 * 240) > levelsOn(once, 240));
}

QTEST_GUILESS_MAIN(DaylightShadingTest)
#include "daylightshadingtest.moc"
