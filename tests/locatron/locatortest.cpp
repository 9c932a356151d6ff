/*
 * Exercises the grid-locator and position functions as data-driven Qt tests: each slot ending in
 * _data fills a table, and its partner slot runs once per row, fetching that row's columns by
 * name. parseLocator is checked for canonical case, corners and centres; locatorOf is checked
 * against known positions and field edges; parsePosition is checked against many written forms;
 * parsePlace is checked for the character position and wording of each error. Round trips tie the
 * directions together: an area's centre gives its locator back, and a position's written text
 * reads back as the same point.
 */
#include "locator.h"

#include <QTest>

// Locators and positions: what a locator names, the locator of a position, and what is said about
// input that cannot be read.
class LocatorTest : public QObject
{
    Q_OBJECT

private:
    // QVERIFY2 returns only from this helper, so a failed comparison marks the test failed but the
    // calling slot still runs its later checks; the message prints both values to twelve decimals
    // so the gap shows.
    static void compareDegrees(double actual, double expected)
    {
        QVERIFY2(std::abs(actual - expected) < 1e-9,
            qPrintable(QStringLiteral("%1 instead of %2").arg(actual, 0, 'f', 12).arg(expected, 0, 'f', 12)));
    }

private slots:
    void locatorGivesCornerAndCentre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<double>("south");
        QTest::addColumn<double>("west");
        QTest::addColumn<double>("centreLat");
        QTest::addColumn<double>("centreLon");
        // Worked through: F is field 5 (-180+5·20 = -80) and N is 13 (-90+13·10 = 40); squares 3
        // and 1 add 6° and 1° (-74, 41); p (15) adds 15·5' = 1.25° and r (17) adds 17·2.5' ≈
        // 0.708333°; the centre is half a subsquare further (2.5' and 1.25').
        QTest::newRow("subsquare") << "FN31pr"
                                   << "FN31pr" << 41.708333333333 << -72.75 << 41.729166666667
                                   << -72.708333333333;
        // The canonical form has capital field letters and small subsquare letters, whatever case
        // was typed.
        QTest::newRow("mixed case") << "jo65HA"
                                    << "JO65ha" << 55.0 << 12.583333333333 << 55.020833333333 << 12.625;
        QTest::newRow("london") << "IO91wm"
                                << "IO91wm" << 51.5 << -0.166666666667 << 51.520833333333 << -0.125;
        // The digit pair splits a subsquare in tenths: 0.5' of longitude and 0.25' of latitude, so
        // 4 gives -72.75+4·0.008333 = -72.716667 and 5 gives 41.708333+5·0.0041667 = 41.729167.
        QTest::newRow("extended") << "FN31pr45"
                                  << "FN31pr45" << 41.729166666667 << -72.716666666667 << 41.73125
                                  << -72.7125;
        QTest::newRow("field") << "aa"
                               << "AA" << -90.0 << -180.0 << -85.0 << -170.0;
        QTest::newRow("last field") << "RR"
                                    << "RR" << 80.0 << 160.0 << 85.0 << 170.0;
        // J is index 9, so its field starts at 0,0, and a square is 2° by 1°, putting its centre
        // 1° east and 0.5° north.
        QTest::newRow("square at the origin") << "JJ00"
                                              << "JJ00" << 0.0 << 0.0 << 0.5 << 1.0;
        // The last cell of all: its north edge is 89.995833 + 0.0041667 = 90 and its east edge
        // 180.
        QTest::newRow("north-east corner of the grid")
            << "RR99xx99"
            << "RR99xx99" << 89.995833333333 << 179.991666666667 << 89.997916666667 << 179.995833333333;
        // Blanks around the text are dropped from the canonical locator.
        QTest::newRow("blanks around")
            << "  FN31pr "
            << "FN31pr" << 41.708333333333 << -72.75 << 41.729166666667 << -72.708333333333;
    }
    void locatorGivesCornerAndCentre()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QFETCH(double, south);
        QFETCH(double, west);
        QFETCH(double, centreLat);
        QFETCH(double, centreLon);
        const Parsed<LocatorArea> area = parseLocator(text);
        QVERIFY2(area, qPrintable(area.error.message));
        QCOMPARE(area.value->locator, canonical);
        compareDegrees(area.value->southWest.lat, south);
        compareDegrees(area.value->southWest.lon, west);
        compareDegrees(area.value->centre.lat, centreLat);
        compareDegrees(area.value->centre.lon, centreLon);
        // The area's own centre gives the locator back at its own length.
        QCOMPARE(locatorOf(area.value->centre, int(canonical.size())), canonical);
    }

    // Every field letter, A to R, starts 20° of longitude and 10° of latitude further on, and its
    // edges belong to it on the south and west only.
    void fieldEdges_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 18; ++i)
            QTest::addRow("%c", 'A' + i) << i;
    }
    void fieldEdges()
    {
        QFETCH(int, index);
        // A doubled letter sets the same index on both axes, so 18 rows cover every field of each;
        // e.g. index 5 gives FF with its south-west corner at -40, -80.
        const QString field(2, QChar(u'A' + index));
        const double west = -180.0 + 20.0 * index, south = -90.0 + 10.0 * index;
        const Parsed<LocatorArea> area = parseLocator(field);
        QVERIFY(area);
        compareDegrees(area.value->southWest.lon, west);
        compareDegrees(area.value->southWest.lat, south);
        QCOMPARE(locatorOf({south, west}, 2), field);
        // A point a hair short of the north-east corner still lies in the field, while the corner
        // itself belongs to the next one.
        QCOMPARE(locatorOf({south + 10.0 - 1e-6, west + 20.0 - 1e-6}, 2), field);
        // A has no field before it, so only later fields check the point just south-west of their
        // corner.
        if (index > 0)
            QCOMPARE(locatorOf({south - 1e-6, west - 1e-6}, 2), QString(2, QChar(u'A' + index - 1)));
        if (index < 17)
            QCOMPARE(locatorOf({south + 10.0, west + 20.0}, 2), QString(2, QChar(u'A' + index + 1)));
    }

    void positionGivesLocators_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("six");
        QTest::addColumn<QString>("eight");
        // Traced: (-72.727 + 72.75) / 0.008333 ≈ 2.76 gives digit 2, and (41.714 - 41.708333) /
        // 0.0041667 ≈ 1.36 gives digit 1; longitude's digit comes first.
        QTest::newRow("newington") << 41.714 << -72.727 << "FN31pr"
                                   << "FN31pr21";
        QTest::newRow("copenhagen") << 55.6761 << 12.5683 << "JO65gq"
                                    << "JO65gq82";
        QTest::newRow("south pole") << -90.0 << 0.0 << "JA00aa"
                                    << "JA00aa00";
        // A latitude this close to 90 still lands in the top cells, while 90 itself is refused in
        // badInputIsExplained.
        QTest::newRow("near the north pole") << 89.9999 << 0.0 << "JR09ax"
                                             << "JR09ax09";
        // 180 and -180 name the same meridian and both give the westmost field, A.
        QTest::newRow("antimeridian east") << 0.0 << 180.0 << "AJ00aa"
                                           << "AJ00aa00";
        QTest::newRow("antimeridian west") << 0.0 << -180.0 << "AJ00aa"
                                           << "AJ00aa00";
        // Just south of the equator and just west of 180 gives the last letters and digits in
        // longitude, and I, the field below J, in latitude.
        QTest::newRow("just west of 180") << -0.0001 << 179.9999 << "RI99xx"
                                          << "RI99xx99";
        // 72°43'30" is -72.725, 0.025° east of the subsquare's west edge, exactly 3 tenths; 41.75
        // is 18 subsquares up (s) at tenth 0, so the row checks that values built from seconds on
        // a boundary go to the cell north and east of it.
        QTest::newRow("subsquare boundary from seconds")
            << 41.75 << -(72.0 + 43.0 / 60 + 30.0 / 3600) << "FN31ps"
            << "FN31ps30";
    }
    void positionGivesLocators()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, six);
        QFETCH(QString, eight);
        QCOMPARE(locatorOf({lat, lon}, 6), six);
        QCOMPARE(locatorOf({lat, lon}, 8), eight);
        // The four-character locator is the six-character one cut short, never rounded.
        QCOMPARE(locatorOf({lat, lon}, 4), six.left(4));
    }

    void positionIsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // Built with the same division the parser's degrees, minutes and seconds imply, so only
        // summing error is left for the 1e-9 tolerance.
        const double dmsLat = 41 + 42 / 60.0 + 50 / 3600.0, dmsLon = -(72 + 43 / 60.0 + 37 / 3600.0);
        QTest::newRow("decimal") << "41.714 -72.727" << 41.714 << -72.727;
        QTest::newRow("comma") << "41.714,-72.727" << 41.714 << -72.727;
        QTest::newRow("letters after") << "41.714N 72.727W" << 41.714 << -72.727;
        QTest::newRow("letters before") << "N41.714 W72.727" << 41.714 << -72.727;
        // Hemisphere letters, not order, decide which number is latitude.
        QTest::newRow("longitude first") << "72.727 W, 41.714 N" << 41.714 << -72.727;
        QTest::newRow("lower case") << "s33.9 e151.2" << -33.9 << 151.2;
        QTest::newRow("marks") << "41°42'50\"N 72°43'37\"W" << dmsLat << dmsLon;
        QTest::newRow("marks without letters") << "41°42'50\" -72°43'37\"" << dmsLat << dmsLon;
        QTest::newRow("primes") << "41°42′50″N 72°43′37″W" << dmsLat << dmsLon;
        QTest::newRow("blanks between") << "41 42 50 N 72 43 37 W" << dmsLat << dmsLon;
        // 42.84' is 0.714° and 43.62' is 0.727°.
        QTest::newRow("decimal minutes") << "41°42.84' N, 72°43.62' W" << 41.714 << -72.727;
        QTest::newRow("comma between groups") << "41 42 50, -72 43 37" << dmsLat << dmsLon;
        QTest::newRow("south pole") << "-90 0" << -90.0 << 0.0;
        QTest::newRow("antimeridian") << "0 180" << 0.0 << 180.0;
        QTest::newRow("signs") << "+12.5 -0.5" << 12.5 << -0.5;
    }
    void positionIsRead()
    {
        QFETCH(QString, text);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const Parsed<GeoPoint> point = parsePosition(text);
        QVERIFY2(point, qPrintable(errorText(text, point.error)));
        compareDegrees(point.value->lat, lat);
        compareDegrees(point.value->lon, lon);
    }

    void badInputIsExplained_data()
    {
        QTest::addColumn<QString>("text");
        // A position of -1 means the error points at no single character, such as a wrong length
        // or a missing number.
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<QString>("words");
        QTest::newRow("field letter past R") << "FS31" << qsizetype(1) << "end at R";
        QTest::newRow("first field letter past R") << "SN" << qsizetype(0) << "end at R";
        QTest::newRow("subsquare letter past X") << "FN31py" << qsizetype(5) << "end at X";
        QTest::newRow("square not a digit") << "FN3a" << qsizetype(3) << "two digits";
        QTest::newRow("extended not a digit") << "FN31pr4x" << qsizetype(7) << "two digits";
        QTest::newRow("odd length") << "FN31pr4" << qsizetype(-1) << "2, 4, 6 or 8";
        // The position is the ninth character, the first one past the eight allowed.
        QTest::newRow("too long") << "FN31pr4512" << qsizetype(8) << "at most 8";
        QTest::newRow("blank inside") << "FN 31" << qsizetype(2) << "two digits";
        // 90 is refused while -90 is read, matching the top cells ending just below the pole.
        QTest::newRow("latitude 90") << "90 0" << qsizetype(0) << "latitude";
        QTest::newRow("latitude past 90") << "90.5N 10E" << qsizetype(0) << "latitude";
        QTest::newRow("latitude past -90") << "-90.1 0" << qsizetype(0) << "latitude";
        QTest::newRow("longitude past 180") << "45 180.5" << qsizetype(3) << "longitude";
        QTest::newRow("minutes of 60") << "41 60 N 72 W" << qsizetype(3) << "minutes";
        QTest::newRow("seconds of 75") << "41 1 75 N 72 W" << qsizetype(5) << "seconds";
        // Position 6 points at the second N.
        QTest::newRow("two latitudes") << "41N 72N" << qsizetype(6) << "two latitudes";
        QTest::newRow("fraction before minutes") << "41.5 30 N 72 W" << qsizetype(0) << "fraction";
        QTest::newRow("sign and letter") << "-41 N 72 W" << qsizetype(0) << "not both";
        QTest::newRow("one number") << "41" << qsizetype(-1) << "two numbers";
        QTest::newRow("latitude alone") << "41N" << qsizetype(-1) << "latitude and a longitude";
        QTest::newRow("three numbers") << "1 2 3" << qsizetype(-1) << "two numbers";
        QTest::newRow("letter missing") << "41N 72" << qsizetype(4) << "N, S, E or W";
        QTest::newRow("stray character") << "41 x 72" << qsizetype(3) << "digits";
        QTest::newRow("two letters running") << "N w42'" << qsizetype(0) << "no number after it";
        QTest::newRow("sign alone") << "- 72" << qsizetype(0) << "digits";
        QTest::newRow("nothing") << "" << qsizetype(-1) << "no position";
    }
    void badInputIsExplained()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, position);
        QFETCH(QString, words);
        const Parsed<Place> place = parsePlace(text);
        QVERIFY(!place);
        QCOMPARE(place.error.position, position);
        QVERIFY2(place.error.message.contains(words), qPrintable(place.error.message));
        // errorText counts characters from 1, so position 0 is shown as character 1, followed by
        // the character itself in quotes.
        if (position >= 0)
            QVERIFY(errorText(text, place.error)
                        .startsWith(
                            QStringLiteral("character %1 ('%2')").arg(position + 1).arg(text.at(position))));
    }

    void placeIsALocatorOrAPosition()
    {
        const Parsed<Place> locator = parsePlace(QStringLiteral("fn31PR"));
        // A place read from a locator keeps its area and stands at that area's centre.
        QVERIFY(locator && locator.value->area);
        QCOMPARE(locator.value->text, QStringLiteral("FN31pr"));
        compareDegrees(locator.value->point.lat, locator.value->area->centre.lat);
        const Parsed<Place> position = parsePlace(QStringLiteral("N41.714 W72.727"));
        QVERIFY(position && !position.value->area);
        // A position's text is written as decimal degrees joined by a comma without blanks.
        QCOMPARE(position.value->text, QStringLiteral("41.714,-72.727"));
        // The text written for a position reads back as the same place.
        const Parsed<Place> again = parsePlace(position.value->text);
        QVERIFY(again);
        compareDegrees(again.value->point.lon, -72.727);
    }
};

QTEST_GUILESS_MAIN(LocatorTest)
#include "locatortest.moc"
