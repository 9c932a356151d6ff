#include "grid_map_projection.h"
#include "locator.h"
#include "pixel_near.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>
#include <QTest>

// The US grid-square map: its squares must lie where the projection it was drawn in puts them.
class UsGridMapTest : public QObject
{
    Q_OBJECT

private:
    QByteArray json_;
    ConicEqualArea projection_;
    QImage picture_;

    // A grid line passes at this spot when a pixel within one pixel of it is clearly the lines' red.
    [[nodiscard]] bool gridLineNear(QPointF at) const
    {
        return pixelNear(picture_, at,
            [](const QColor &c) { return c.red() > 150 && c.red() - std::max(c.green(), c.blue()) > 60; });
    }

    [[nodiscard]] QPolygonF squareOutline(GeoPoint southWest) const
    {
        QPolygonF outline;
        const double w = southWest.lon, s = southWest.lat;
        for (int i = 0; i <= 8; ++i)
            outline << projection_.project(w + i * 0.25, s);
        for (int i = 0; i <= 8; ++i)
            outline << projection_.project(w + 2.0 - i * 0.25, s + 1.0);
        return outline;
    }

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(SPARVANE_RESOURCES "/auxwin/us_grid_map.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        json_ = file.readAll();
        const auto projection = ConicEqualArea::fromJson(json_);
        QVERIFY(projection);
        projection_ = *projection;
        QVERIFY(picture_.load(QStringLiteral(SPARVANE_RESOURCES "/auxwin/us_grid_map.png")));
    }

    void pictureHasItsDesignSize()
    {
        QCOMPARE(picture_.size(), QSize(955, 612));
        QImage texas;
        QVERIFY(texas.load(QStringLiteral(SPARVANE_RESOURCES "/auxwin/texas_map.png")));
        QCOMPARE(texas.size(), QSize(563, 458));
    }

    void projectionAgreesWithTheGenerator()
    {
        const QJsonArray samples
            = QJsonDocument::fromJson(json_).object().value(QStringLiteral("samples")).toArray();
        QVERIFY(samples.size() >= 5);
        for (const QJsonValue &value : samples) {
            const QJsonArray s = value.toArray();
            const QPointF pixel = projection_.project(s.at(0).toDouble(), s.at(1).toDouble());
            QVERIFY(std::abs(pixel.x() - s.at(2).toDouble()) < 1e-3);
            QVERIFY(std::abs(pixel.y() - s.at(3).toDouble()) < 1e-3);
            const QPointF back = projection_.unproject(pixel);
            QVERIFY(std::abs(back.x() - s.at(0).toDouble()) < 1e-9);
            QVERIFY(std::abs(back.y() - s.at(1).toDouble()) < 1e-9);
        }
    }

    void citiesLieInTheirSquares_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<QString>("square");
        QTest::newRow("Denver") << -104.99 << 39.74 << "DM79";
        QTest::newRow("Dallas") << -96.80 << 32.78 << "EM12";
        QTest::newRow("Seattle") << -122.33 << 47.61 << "CN87";
        QTest::newRow("New York, Central Park") << -73.97 << 40.78 << "FN30";
        QTest::newRow("Miami") << -80.19 << 25.76 << "EL95";
        QTest::newRow("Chicago") << -87.63 << 41.88 << "EN61";
        QTest::newRow("Los Angeles") << -118.24 << 34.05 << "DM04";
        QTest::newRow("Atlanta") << -84.39 << 33.75 << "EM73";
        QTest::newRow("Boston") << -71.06 << 42.36 << "FN42";
        QTest::newRow("Minneapolis") << -93.27 << 44.98 << "EN34";
    }
    void citiesLieInTheirSquares()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(QString, square);

        QCOMPARE(locatorOf({lat, lon}, 4), square);
        const Parsed<LocatorArea> area = parseLocator(square);
        QVERIFY(area);

        const QPointF city = projection_.project(lon, lat);
        QVERIFY(squareOutline(area.value->southWest).containsPoint(city, Qt::OddEvenFill));
        const QPointF back = projection_.unproject(city);
        QCOMPARE(locatorOf({back.y(), back.x()}, 4), square);
        // Inside the part of the picture the window shows.
        QVERIFY(QRectF(14, 11, 921, 594).contains(city));
    }

    // The drawn square lines run along the projected edges of the city's square, and not through
    // the middle of it.
    void squareLinesAreDrawnWhereTheProjectionPutsThem_data() { citiesLieInTheirSquares_data(); }
    void squareLinesAreDrawnWhereTheProjectionPutsThem()
    {
        QFETCH(QString, square);
        const GeoPoint sw = parseLocator(square).value->southWest;
        const double w = sw.lon, s = sw.lat;
        QVERIFY2(gridLineNear(projection_.project(w, s + 0.5)), "west edge");
        QVERIFY2(gridLineNear(projection_.project(w + 2.0, s + 0.5)), "east edge");
        QVERIFY2(gridLineNear(projection_.project(w + 1.0, s)), "south edge");
        QVERIFY2(gridLineNear(projection_.project(w + 1.0, s + 1.0)), "north edge");
        QVERIFY2(!gridLineNear(projection_.project(w + 0.45, s + 0.25)), "inside the square");
        QVERIFY2(!gridLineNear(projection_.project(w + 1.55, s + 0.75)), "inside the square");
    }

    void maidenheadSquaresOfCorners_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<QString>("square");
        QTest::newRow("south-west corner belongs to the square") << -100.0 << 40.0 << "EN00";
        QTest::newRow("just west of it") << -100.000001 << 40.0 << "DN90";
        QTest::newRow("just south of it") << -100.0 << 39.999999 << "EM09";
        QTest::newRow("greenwich") << 0.0 << 51.48 << "JO01";
        QTest::newRow("southern hemisphere") << 151.21 << -33.87 << "QF56";
    }
    void maidenheadSquaresOfCorners()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(QString, square);
        QCOMPARE(locatorOf({lat, lon}, 4), square);
    }
};

QTEST_GUILESS_MAIN(UsGridMapTest)
#include "usgridmaptest.moc"
