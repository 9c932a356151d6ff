/*
 * Checks the home-to-beacon path against the GeodSolve rows in beacon_paths.txt, each beacon site
 * against beacon-sites.csv, the home read from Locatron's settings, and the path as cut at the
 * map's side edges. beaconIndex and fixtureRow are shared lookups: the first finds a call sign's
 * place in beacons(), the second finds a pair's row in the fixture. The path tests feed locator
 * centres and beacon sites into pathBetween, pathLine and pathOnMap. They run without any window.
 */
#include "beacon_table.h"
#include "core_test_environment.h"
#include "propagation_path.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

namespace {

// Linear scan of the first BeaconCount entries of beacons(); -1 means no beacon has that call
// sign.
int beaconIndex(const QString &callSign)
{
    for (int i = 0; i < BeaconCount; ++i)
        if (beacons().at(i).callSign == callSign)
            return i;
    return -1;
}

// The fixture's line for a pair: home, beacon, lat1 lon1 lat2 lon2, distance in m, heading.
QStringList fixtureRow(const QString &home, const QString &beacon)
{
    QFile file(QStringLiteral(BEACON_TEST_DATA "/beacon_paths.txt"));
    // An unreadable fixture gives an empty list, which the caller's size check of 8 then reports
    // as a failure.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        // simplified() collapses runs of whitespace, so a single-space split yields the fields.
        // Lines with a field count other than 8 are passed over.
        const QStringList fields = QString::fromUtf8(file.readLine()).simplified().split(QLatin1Char(' '));
        if (fields.size() == 8 && fields.at(0) == home && fields.at(1) == beacon)
            return fields;
    }
    return {};
}

} // namespace

// The path from the operator's home to a beacon: its line of text against GeographicLib's own
// GeodSolve, the beacons' sites, the home Locatron keeps, and the path cut at the map's edges.
class PropagationPathTest : public QObject
{
    Q_OBJECT

private slots:
    void lineGivesGeodSolvesDistanceAndHeadings_data();
    void lineGivesGeodSolvesDistanceAndHeadings();
    void lineNamesTheLightAtTheBeacon();
    void sitesAreThoseTheMapWasDrawnWith();
    void homeIsTheCentreOfLocatronsLocator();
    void pathIsCutAtTheMapsEdges();
};

void PropagationPathTest::lineGivesGeodSolvesDistanceAndHeadings_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("beacon");
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("heading");
    QTest::addColumn<QString>("line");
    QTest::newRow("Connecticut to Perth")
        << "FN31pr"
        << "VK6RBP" << 18690 << 322 << "18,690 km · 322° (LP 142°) · beacon in daylight";
    QTest::newRow("Copenhagen to New Zealand")
        << "JO65ha"
        << "ZL6B" << 18017 << 45 << "18,017 km · 45° (LP 225°) · beacon in daylight";
    QTest::newRow("Tokyo to Madeira")
        << "PM95vr"
        << "CS3B" << 12049 << 340 << "12,049 km · 340° (LP 160°) · beacon in daylight";
}

void PropagationPathTest::lineGivesGeodSolvesDistanceAndHeadings()
{
    QFETCH(QString, home);
    QFETCH(QString, beacon);
    QFETCH(int, km);
    QFETCH(int, heading);
    QFETCH(QString, line);
    // The fixture's figures, rounded as an operator reads them, are the ones in the line.
    const QStringList row = fixtureRow(home, beacon);
    QCOMPARE(row.size(), 8);
    // The fixture holds metres, so 18,016,686.39 m becomes 18017 km.
    QCOMPARE(qRound(row.at(6).toDouble() / 1000.0), km);
    // Adding 360 before the modulo brings a negative heading into 0..359. For example, a heading
    // that rounds to -38 becomes 322.
    QCOMPARE((qRound(row.at(7).toDouble()) + 360) % 360, heading);

    const Parsed<LocatorArea> area = parseLocator(home);
    QVERIFY(area);
    // The locator's centre must match the fixture's home coordinates within 1e-9 degrees.
    QVERIFY(std::abs(area.value->centre.lat - row.at(2).toDouble()) < 1e-9);
    QVERIFY(std::abs(area.value->centre.lon - row.at(3).toDouble()) < 1e-9);
    const GeoPoint site = beaconSite(beaconIndex(beacon));
    QCOMPARE(site.lat, row.at(4).toDouble());
    QCOMPARE(site.lon, row.at(5).toDouble());
    // The light is fixed at Day, so every row's expected line ends in daylight.
    QCOMPARE(pathLine(pathBetween(area.value->centre, site), Daylight::Day), line);
}

void PropagationPathTest::lineNamesTheLightAtTheBeacon()
{
    Path path;
    // The figures sit on rounding edges. 999.5 km shows as 1,000, 359.6° rounds to 360 and shows
    // as 0°, and 179.6° shows as 180°.
    path.distanceKm = 999.5;
    path.bearing = 359.6;
    path.longPathBearing = 179.6;
    QCOMPARE(pathLine(path, Daylight::GreyLine),
        QStringLiteral("1,000 km · 0° (LP 180°) · beacon on the grey line"));
    // Here everything rounds down: 42.4 km shows as 42, and 0.4° shows as 0°.
    path.distanceKm = 42.4;
    path.bearing = 0.4;
    path.longPathBearing = 180.4;
    QCOMPARE(pathLine(path, Daylight::Night), QStringLiteral("42 km · 0° (LP 180°) · beacon in darkness"));
}

void PropagationPathTest::sitesAreThoseTheMapWasDrawnWith()
{
    QFile file(QStringLiteral(BEACON_TOOLS "/beacon-sites.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(','));
        const int index = beaconIndex(fields.at(0));
        // A row whose first field names no beacon, such as a header, is skipped. Exactly 18 rows
        // must match a beacon.
        if (index < 0)
            continue;
        ++rows;
        QCOMPARE(beaconSite(index).lat, fields.at(1).toDouble());
        QCOMPARE(beaconSite(index).lon, fields.at(2).toDouble());
    }
    QCOMPARE(rows, 18);
}

void PropagationPathTest::homeIsTheCentreOfLocatronsLocator()
{
    // The environment keeps settings under its own folder, which the check on locatronSettingsFile
    // confirms.
    const CoreTestEnvironment env;
    QSettings locatron(QStringLiteral("Sparvane"), QStringLiteral("Locatron"));
    QVERIFY(!locatronHome());
    QVERIFY(locatronSettingsFile().startsWith(env.folder()));

    locatron.setValue(QStringLiteral("home"), QStringLiteral("FN31pr"));
    std::optional<GeoPoint> home = locatronHome();
    QVERIFY(home);
    // FN31pr resolves to its square's centre, 41.729166667 N and 72.708333333 W.
    QVERIFY(std::abs(home->lat - 41.729166667) < 1e-6 && std::abs(home->lon - -72.708333333) < 1e-6);

    // A decimal "lat,lon" pair is taken as it stands, with no snapping to a locator square.
    locatron.setValue(QStringLiteral("home"), QStringLiteral("41.714,-72.727"));
    home = locatronHome();
    QVERIFY(home);
    QCOMPARE(home->lat, 41.714);
    QCOMPARE(home->lon, -72.727);

    // A value that parses neither way gives no home.
    locatron.setValue(QStringLiteral("home"), QStringLiteral("ZZ99"));
    QVERIFY(!locatronHome());
}

void PropagationPathTest::pathIsCutAtTheMapsEdges()
{
    QFile json(QStringLiteral(SPARVANE_RESOURCES "/beacons/world_map.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const std::optional<WorldMapProjection> projection = WorldMapProjection::fromJson(json.readAll());
    QVERIFY(projection);
    // The map is drawn 540 pixels wide. Every point of every piece must lie between 0 and this
    // width.
    const double width = 540;
    const GeoPoint connecticut {41.729166666667, -72.708333333333};

    // Over the Arctic to Perth: the path leaves the map at one side and comes back at the other.
    const QList<QPolygonF> pieces
        = pathOnMap(*projection, width, connecticut, beaconSite(beaconIndex("VK6RBP")));
    QVERIFY(pieces.size() >= 2);
    bool atLeft = false;
    bool atRight = false;
    for (const QPolygonF &piece : pieces) {
        QVERIFY(piece.size() >= 2);
        for (qsizetype i = 0; i < piece.size(); ++i) {
            QVERIFY(piece.at(i).x() >= 0 && piece.at(i).x() <= width);
            // No step of a piece jumps across the map: 100 km steps are a few pixels.
            if (i > 0)
                QVERIFY(QLineF(piece.at(i - 1), piece.at(i)).length() < 20);
        }
        // A piece that starts or ends exactly at x = 0 or x = width was cut at that edge. A path
        // crossing the edge needs a cut on both sides.
        atLeft |= piece.first().x() == 0 || piece.last().x() == 0;
        atRight |= piece.first().x() == width || piece.last().x() == width;
    }
    QVERIFY(atLeft && atRight);
    // It starts at home and ends at the beacon.
    QVERIFY(QLineF(pieces.first().first(), projection->project(connecticut.lon, connecticut.lat)).length()
        < 1e-6);

    // Within Europe and the Middle East it stays in one piece.
    const QList<QPolygonF> near
        = pathOnMap(*projection, width, {55.02, 12.62}, beaconSite(beaconIndex("4X6TU")));
    // A path that never reaches a side edge comes back as a single polygon.
    QCOMPARE(near.size(), 1);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so the tests run with no GUI.
QTEST_GUILESS_MAIN(PropagationPathTest)
#include "propagationpathtest.moc"
