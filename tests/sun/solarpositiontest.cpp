#include "solar_position.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return {QDate(year, month, day), QTime(hour, minute, second), Qt::UTC};
}

// The difference of two angles, the short way round.
double angleBetween(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

// The sun's place and its rising and setting, against published almanac figures.
class SolarPositionTest : public QObject
{
    Q_OBJECT

private slots:
    void standsAtTheSeasonsPointsAtTheEquinoxesAndSolstices_data();
    void standsAtTheSeasonsPointsAtTheEquinoxesAndSolstices();
    void agreesWithMeeusWorkedExample();
    void risesAndSetsAsTheNavalObservatoryGives_data();
    void risesAndSetsAsTheNavalObservatoryGives();
    void subsolarPointHasTheSunOverhead();
    void namesDayGreyLineAndNight_data();
    void namesDayGreyLineAndNight();
    void polarDayAndNightHaveNoCrossing();
};

// At an equinox or a solstice the sun's apparent longitude is by definition 0°, 90°, 180° or 270°
// and its declination 0 or the obliquity (23.44° in these years). The instants, to the minute in
// UTC, are those of F. Espenak's "Solstices and Equinoxes: 2001 to 2100" (as the US Naval
// Observatory and IMCCE publish them); in one minute the sun moves 0.0007°.
void SolarPositionTest::standsAtTheSeasonsPointsAtTheEquinoxesAndSolstices_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("declination");
    QTest::newRow("March equinox 2024") << utc(2024, 3, 20, 3, 6) << 0.0 << 0.0;
    QTest::newRow("June solstice 2024") << utc(2024, 6, 20, 20, 51) << 90.0 << 23.44;
    QTest::newRow("September equinox 2024") << utc(2024, 9, 22, 12, 44) << 180.0 << 0.0;
    QTest::newRow("December solstice 2024") << utc(2024, 12, 21, 9, 20) << 270.0 << -23.44;
    // Past 03:14:07 UTC on 19 January 2038, where a 32-bit count of seconds ends.
    QTest::newRow("March equinox 2038") << utc(2038, 3, 20, 12, 40) << 0.0 << 0.0;
    QTest::newRow("June solstice 2038") << utc(2038, 6, 21, 6, 9) << 90.0 << 23.44;
    QTest::newRow("September equinox 2038") << utc(2038, 9, 22, 22, 2) << 180.0 << 0.0;
}

void SolarPositionTest::standsAtTheSeasonsPointsAtTheEquinoxesAndSolstices()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, longitude);
    QFETCH(double, declination);
    const SunPosition sun = sunPosition(moment);
    QVERIFY2(angleBetween(sun.apparentLongitude, longitude) < 0.05,
        qPrintable(QString::number(sun.apparentLongitude)));
    QVERIFY2(std::abs(sun.declination - declination) < 0.05, qPrintable(QString::number(sun.declination)));
    QCOMPARE(sun.subsolarLatitude, sun.declination);
    // The same moment given in another zone is the same sun.
    QCOMPARE(sunPosition(moment.toTimeZone(QTimeZone(-5 * 3600))).subsolarLongitude, sun.subsolarLongitude);
}

// Meeus, "Astronomical Algorithms", example 25.a: 1992 October 13 at 0h dynamical time (23:59:01 UT
// the day before), where the full theory (VSOP87) gives right ascension 13h 13m 30.749s and
// declination -7° 47' 01.74".
void SolarPositionTest::agreesWithMeeusWorkedExample()
{
    const SunPosition sun = sunPosition(utc(1992, 10, 12, 23, 59, 1));
    QVERIFY2(
        std::abs(sun.rightAscension - 198.37812) < 0.05, qPrintable(QString::number(sun.rightAscension)));
    QVERIFY2(std::abs(sun.declination - -7.78382) < 0.05, qPrintable(QString::number(sun.declination)));
}

// The US Naval Observatory's table for 20 March 2002, Eastern Standard Time (UTC-5), to the
// minute: civil twilight begins, sunrise, sunset, civil twilight ends.
void SolarPositionTest::risesAndSetsAsTheNavalObservatoryGives_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("crossing");
    QTest::addColumn<QTime>("expectedEst");
    const int rising = int(Crossing::Rising);
    const int setting = int(Crossing::Setting);
    const double rise = sunAltitudes::Sunrise;
    const double civil = sunAltitudes::CivilTwilight;
    QTest::newRow("Washington, twilight begins") << 38.9 << -77.0 << civil << rising << QTime(5, 45);
    QTest::newRow("Washington, sunrise") << 38.9 << -77.0 << rise << rising << QTime(6, 12);
    QTest::newRow("Washington, sunset") << 38.9 << -77.0 << rise << setting << QTime(18, 21);
    QTest::newRow("Washington, twilight ends") << 38.9 << -77.0 << civil << setting << QTime(18, 47);
    QTest::newRow("Cape May, twilight begins") << 38.9 << -74.9 << civil << rising << QTime(5, 37);
    QTest::newRow("Cape May, sunrise") << 38.9 << -74.9 << rise << rising << QTime(6, 4);
    QTest::newRow("Cape May, sunset") << 38.9 << -74.9 << rise << setting << QTime(18, 12);
    QTest::newRow("Cape May, twilight ends") << 38.9 << -74.9 << civil << setting << QTime(18, 39);
}

void SolarPositionTest::risesAndSetsAsTheNavalObservatoryGives()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(int, crossing);
    QFETCH(QTime, expectedEst);
    const std::optional<QDateTime> at
        = sunCrossing(QDate(2002, 3, 20), latitude, longitude, altitude, Crossing(crossing));
    QVERIFY(at);
    const QDateTime expected = QDateTime(QDate(2002, 3, 20), expectedEst, QTimeZone(-5 * 3600));
    // The table rounds to the minute and names the places to a tenth of a degree (up to 30 s and
    // 24 s); the one published time furthest from ours, Washington's sunset, is 69 s away.
    QVERIFY2(std::abs(at->secsTo(expected)) <= 90, qPrintable(at->toString(Qt::ISODate)));
}

void SolarPositionTest::subsolarPointHasTheSunOverhead()
{
    for (const QDateTime &moment : {utc(2026, 12, 13, 6, 0), utc(2040, 7, 1, 18, 30)}) {
        const SunPosition sun = sunPosition(moment);
        QVERIFY(std::abs(sunAltitude(sun, sun.subsolarLatitude, sun.subsolarLongitude) - 90.0) < 1e-6);
        QVERIFY(
            std::abs(sunAltitude(sun, -sun.subsolarLatitude, sun.subsolarLongitude + 180.0) + 90.0) < 1e-6);
        QVERIFY(sun.subsolarLongitude >= -180.0 && sun.subsolarLongitude < 180.0);
    }
    // At 12:00 UTC on the December solstice the sundial runs a minute or two ahead of the clock
    // (the equation of time crosses zero on the 25th), so the sun has just passed Greenwich's
    // meridian: it stands a quarter to half a degree west of it.
    const SunPosition noon = sunPosition(utc(2024, 12, 21, 12, 0));
    QVERIFY(noon.equationOfTime > 1.0 && noon.equationOfTime < 2.5);
    QCOMPARE(noon.subsolarLongitude, -noon.equationOfTime / 4.0);
}

void SolarPositionTest::namesDayGreyLineAndNight_data()
{
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("daylight");
    QTest::newRow("high sun") << 45.0 << int(Daylight::Day);
    QTest::newRow("on the horizon") << 0.0 << int(Daylight::Day);
    QTest::newRow("just set") << -0.1 << int(Daylight::GreyLine);
    QTest::newRow("mid twilight") << -3.0 << int(Daylight::GreyLine);
    QTest::newRow("end of civil twilight") << -6.0 << int(Daylight::Night);
    QTest::newRow("deep night") << -40.0 << int(Daylight::Night);
}

void SolarPositionTest::namesDayGreyLineAndNight()
{
    QFETCH(double, altitude);
    QFETCH(int, daylight);
    QCOMPARE(int(daylightAt(altitude)), daylight);
}

void SolarPositionTest::polarDayAndNightHaveNoCrossing()
{
    // Tromsø (69.65° N) has midnight sun at the June solstice and polar night at the December one.
    QVERIFY(!sunCrossing(QDate(2024, 6, 21), 69.65, 18.96, sunAltitudes::Sunrise, Crossing::Setting));
    QVERIFY(!sunCrossing(QDate(2024, 12, 21), 69.65, 18.96, sunAltitudes::Sunrise, Crossing::Rising));
    QVERIFY(sunCrossing(QDate(2024, 3, 20), 69.65, 18.96, sunAltitudes::Sunrise, Crossing::Rising));
}

QTEST_GUILESS_MAIN(SolarPositionTest)
#include "solarpositiontest.moc"
