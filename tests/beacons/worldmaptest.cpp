#include "locator.h"
#include "pixel_near.h"
#include "world_map_projection.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The beacon monitor's world map and the projection its generator wrote beside it: the projection
// gives back the generator's own figures, and the beacons' sites land on the dots drawn for them.
class WorldMapTest : public QObject
{
    Q_OBJECT

private:
    QByteArray json_;
    WorldMapProjection projection_;
    QImage picture_;

    // The dots are filled #FFD000.
    [[nodiscard]] bool dotNear(QPointF at) const
    {
        return pixelNear(
            picture_, at, [](const QColor &c) { return c.red() > 230 && c.green() > 180 && c.blue() < 80; });
    }

    [[nodiscard]] QJsonArray samples() const
    {
        return QJsonDocument::fromJson(json_).object().value(QStringLiteral("samples")).toArray();
    }

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(SPARVANE_RESOURCES "/beacons/world_map.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        json_ = file.readAll();
        const auto projection = WorldMapProjection::fromJson(json_);
        QVERIFY(projection);
        projection_ = *projection;
        QVERIFY(picture_.load(QStringLiteral(SPARVANE_RESOURCES "/beacons/world_map.png"), "PNG"));
        QCOMPARE(picture_.size(), QSize(540, 349));
    }

    void projectionAgreesWithTheGenerator()
    {
        QCOMPARE(samples().size(), 18);
        for (const QJsonValue &value : samples()) {
            const QJsonArray s = value.toArray();
            const QPointF pixel = projection_.project(s.at(0).toDouble(), s.at(1).toDouble());
            QVERIFY(std::abs(pixel.x() - s.at(2).toDouble()) < 1e-3);
            QVERIFY(std::abs(pixel.y() - s.at(3).toDouble()) < 1e-3);
        }
    }

    void beaconSitesLieOnTheirDots()
    {
        for (const QJsonValue &value : samples()) {
            const QJsonArray s = value.toArray();
            const QPointF pixel = projection_.project(s.at(0).toDouble(), s.at(1).toDouble());
            QVERIFY2(dotNear(pixel),
                qPrintable(QStringLiteral("%1, %2").arg(s.at(1).toDouble()).arg(s.at(0).toDouble())));
        }
        // And the open sea off West Africa has none.
        QVERIFY(!dotNear(projection_.project(-30.0, 0.0)));
    }

    // The sites are the centres of the beacons' published six-character locators, to the three
    // decimals the generator's table keeps.
    void beaconSitesAreCentresOfTheirSubsquares()
    {
        for (const QJsonValue &value : samples()) {
            const GeoPoint site {value.toArray().at(1).toDouble(), value.toArray().at(0).toDouble()};
            const Parsed<LocatorArea> area = parseLocator(locatorOf(site, 6));
            QVERIFY(area);
            QVERIFY2(std::abs(area.value->centre.lat - site.lat) < 0.001
                    && std::abs(area.value->centre.lon - site.lon) < 0.001,
                qPrintable(area.value->locator));
        }
    }

    // The night shading walks the picture's pixels back to the places under them.
    void picturePositionsGiveBackTheirPlaces()
    {
        for (const QJsonValue &value : samples()) {
            const QJsonArray s = value.toArray();
            QVERIFY(std::abs(projection_.longitudeAt(s.at(2).toDouble()) - s.at(0).toDouble()) < 1e-6);
            QVERIFY(std::abs(projection_.latitudeAt(s.at(3).toDouble()) - s.at(1).toDouble()) < 1e-6);
        }
        QVERIFY(std::abs(latitudeFromMiller(millerLatitude(-89.0)) + 89.0) < 1e-9);
    }

    void millerScaleAndWhatIsRead()
    {
        // Miller's scale: 0 at the equator, 0.8430 radians (48.30°) at 45°.
        QCOMPARE(millerLatitude(0.0), 0.0);
        QVERIFY(std::abs(millerLatitude(45.0) - 48.30) < 0.01);
        QCOMPARE(projection_.worldWidth(), 360.0 * projection_.kx);
        QVERIFY(!WorldMapProjection::fromJson(
            R"({"projection": "conicEqualArea", "kx": 1, "x0": 0, "ky": 1, "y0": 0})"));
        QVERIFY(!WorldMapProjection::fromJson(R"({"projection": "miller", "kx": 1})"));
    }
};

QTEST_MAIN(WorldMapTest)
#include "worldmaptest.moc"
