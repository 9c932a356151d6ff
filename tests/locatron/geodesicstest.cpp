#include "geodesics.h"
#include "place_texts.h"

#include <QFile>
#include <QTest>

// Distances and bearings on the WGS84 ellipsoid, against the figures GeographicLib's own GeodSolve
// gave for the same pairs (tests/locatron/data/geodesics.txt, made by
// tools/locatron/make_geodesic_fixture.sh).
class GeodesicsTest : public QObject
{
    Q_OBJECT

private:
    // Degrees apart on the compass, whichever way round is shorter.
    static double headingGap(double a, double b)
    {
        const double gap = std::fmod(std::abs(a - b), 360.0);
        return std::min(gap, 360.0 - gap);
    }

private slots:
    void agreesWithGeodSolve_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("distanceM");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("longPathM");
        QFile file(QStringLiteral(LOCATRON_TEST_DATA "/geodesics.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int rows = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(f.size(), 9);
            QTest::newRow(qPrintable(f[0] + QLatin1Char(' ') + f[1]))
                << f[0] << f[1] << f[2].toDouble() << f[3].toDouble() << f[4].toDouble() << f[5].toDouble()
                << f[6].toDouble() << f[7].toDouble() << f[8].toDouble();
            ++rows;
        }
        QVERIFY(rows >= 15);
    }
    void agreesWithGeodSolve()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, distanceM);
        QFETCH(double, bearing);
        QFETCH(double, longPathM);

        // The places as the program reads them are the points GeodSolve was given.
        const Parsed<Place> a = parsePlace(from), b = parsePlace(to);
        QVERIFY(a && b);
        QVERIFY(std::abs(a.value->point.lat - lat1) < 1e-9 && std::abs(a.value->point.lon - lon1) < 1e-9);
        QVERIFY(std::abs(b.value->point.lat - lat2) < 1e-9 && std::abs(b.value->point.lon - lon2) < 1e-9);

        // Within a metre and a millionth of a degree: the same library does the work on both sides.
        const Path path = pathBetween(a.value->point, b.value->point);
        QVERIFY2(
            std::abs(path.distanceKm * 1000 - distanceM) < 1.0, qPrintable(QString::number(path.distanceKm)));
        QVERIFY2(headingGap(path.bearing, bearing) < 1e-6, qPrintable(QString::number(path.bearing)));
        QVERIFY2(
            std::abs(path.longPathKm * 1000 - longPathM) < 1.0, qPrintable(QString::number(path.longPathKm)));
        QVERIFY(headingGap(path.longPathBearing, bearing + 180.0) < 1e-6);
        for (double heading : {path.bearing, path.longPathBearing})
            QVERIFY(heading >= 0.0 && heading < 360.0);
    }

    void identicalPointsAreNoDistanceApart()
    {
        const GeoPoint home {41.729166666667, -72.708333333333};
        const Path path = pathBetween(home, home);
        QCOMPARE(path.distanceKm, 0.0);
        // The long way round is a whole meridian: 40,007.863 km.
        QVERIFY(std::abs(path.longPathKm - 40007.863) < 0.001);
        QCOMPARE(path.longPathBearing, normalisedBearing(path.bearing + 180.0));
    }

    void antipodesAreHalfAMeridianApartBothWays()
    {
        // Half a meridian is 20,003.931 km; from the equator to its antipode the shortest path
        // goes over a pole, and the long path is the other half of the same meridian.
        const Path path = pathBetween({10, 20}, {-10, -160});
        QVERIFY(std::abs(path.distanceKm - 20003.931) < 0.001);
        QVERIFY(std::abs(path.longPathKm - 20003.931) < 0.001);
        const double km = path.distanceKm;
        QVERIFY(std::abs(pathBetween({0, 0}, {0, 180}).distanceKm - km) < 0.001);
    }

    void shortPathPointsFollowTheGeodesic()
    {
        const GeoPoint from {41.7, -72.7}, to {35.7, 139.8};
        const QList<GeoPoint> points = shortPathPoints(from, to, 100.0);
        QVERIFY(points.size() >= 109); // 10,800 km in steps of at most 100 km
        QVERIFY(
            std::abs(points.first().lat - from.lat) < 1e-9 && std::abs(points.first().lon - from.lon) < 1e-9);
        QVERIFY(std::abs(points.last().lat - to.lat) < 1e-9 && std::abs(points.last().lon - to.lon) < 1e-9);
        // Each step is a piece of the one geodesic: the pieces add up to the whole.
        double sum = 0;
        for (qsizetype i = 1; i < points.size(); ++i)
            sum += pathBetween(points[i - 1], points[i]).distanceKm;
        QVERIFY(std::abs(sum - pathBetween(from, to).distanceKm) < 0.001);
        QCOMPARE(shortPathPoints(from, from, 100.0).size(), 2);
    }

    void bearingsStayBelow360_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::addColumn<QString>("text");
        QTest::newRow("just under a full turn") << 359.99996 << "0.0";
        QTest::newRow("a hair west of north") << -0.01 << "0.0";
        QTest::newRow("minus a whole turn") << -360.0 << "0.0";
        QTest::newRow("over a turn") << 725.04 << "5.0";
        QTest::newRow("plain") << 44.575 << "44.6";
    }
    void bearingsStayBelow360()
    {
        QFETCH(double, bearing);
        QFETCH(QString, text);
        const double n = normalisedBearing(bearing);
        QVERIFY(n >= 0.0 && n < 360.0);
        QCOMPARE(bearingText(bearing, 1), text);
    }
};

QTEST_GUILESS_MAIN(GeodesicsTest)
#include "geodesicstest.moc"
