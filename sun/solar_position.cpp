#include "solar_position.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Radian = std::numbers::pi / 180.0;
constexpr double JulianDayOfUnixEpoch = 2440587.5;
constexpr double J2000 = 2451545.0;

double sinDeg(double degrees)
{
    return std::sin(degrees * Radian);
}
double cosDeg(double degrees)
{
    return std::cos(degrees * Radian);
}

// Into [0, 360).
double revolution(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

SunPosition sunPosition(const QDateTime &moment)
{
    // Julian centuries from J2000.0; from milliseconds since 1970, which carries past 2038.
    const double julianDay = JulianDayOfUnixEpoch + double(moment.toMSecsSinceEpoch()) / 86'400'000.0;
    const double t = (julianDay - J2000) / 36525.0;

    const double meanLongitude = revolution(280.46646 + t * (36000.76983 + t * 0.0003032));
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double centre = sinDeg(meanAnomaly) * (1.914602 - t * (0.004817 + 0.000014 * t))
        + sinDeg(2 * meanAnomaly) * (0.019993 - 0.000101 * t) + sinDeg(3 * meanAnomaly) * 0.000289;
    const double trueLongitude = meanLongitude + centre;
    // Nutation and aberration, to the main term of the moon's node.
    const double node = 125.04 - 1934.136 * t;
    const double apparentLongitude = trueLongitude - 0.00569 - 0.00478 * sinDeg(node);
    const double meanObliquity
        = 23.0 + (26.0 + (21.448 - t * (46.8150 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = meanObliquity + 0.00256 * cosDeg(node);

    SunPosition sun;
    sun.apparentLongitude = revolution(apparentLongitude);
    sun.rightAscension = revolution(
        std::atan2(cosDeg(obliquity) * sinDeg(apparentLongitude), cosDeg(apparentLongitude)) / Radian);
    sun.declination = std::asin(sinDeg(obliquity) * sinDeg(apparentLongitude)) / Radian;

    const double y = std::pow(std::tan(obliquity / 2 * Radian), 2);
    const double e = eccentricity;
    sun.equationOfTime = 4.0 / Radian
        * (y * sinDeg(2 * meanLongitude) - 2 * e * sinDeg(meanAnomaly)
            + 4 * e * y * sinDeg(meanAnomaly) * cosDeg(2 * meanLongitude)
            - 0.5 * y * y * sinDeg(4 * meanLongitude) - 1.25 * e * e * sinDeg(2 * meanAnomaly));

    // The sun stands over the meridian where apparent solar time is noon.
    const qint64 ms = moment.toMSecsSinceEpoch();
    const double utcMinutes = double((ms % 86'400'000 + 86'400'000) % 86'400'000) / 60'000.0;
    sun.subsolarLatitude = sun.declination;
    sun.subsolarLongitude = revolution(-(utcMinutes - 720.0 + sun.equationOfTime) / 4.0 + 180.0) - 180.0;
    return sun;
}

double sunAltitude(const SunPosition &sun, double latitude, double longitude)
{
    const double hourAngle = longitude - sun.subsolarLongitude;
    const double s = sinDeg(latitude) * sinDeg(sun.declination)
        + cosDeg(latitude) * cosDeg(sun.declination) * cosDeg(hourAngle);
    return std::asin(std::clamp(s, -1.0, 1.0)) / Radian;
}

Daylight daylightAt(double altitude)
{
    if (altitude >= 0.0)
        return Daylight::Day;
    return altitude > sunAltitudes::CivilTwilight ? Daylight::GreyLine : Daylight::Night;
}

std::optional<QDateTime> sunCrossing(
    QDate date, double latitude, double longitude, double altitude, Crossing crossing)
{
    // Apparent noon: local mean noon less the equation of time. The altitude climbs from the
    // midnight before it to that noon and falls to the midnight after, so each half holds one
    // crossing at most, and halving the span finds it.
    const auto at = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); };
    const qint64 meanNoon = QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch()
        + qRound64(-longitude / 15.0 * 3'600'000.0);
    qint64 high = meanNoon - qRound64(sunPosition(at(meanNoon)).equationOfTime * 60'000.0);
    qint64 low = high + (crossing == Crossing::Rising ? -1 : 1) * 12 * 3'600'000;
    const auto above
        = [&](qint64 ms) { return sunAltitude(sunPosition(at(ms)), latitude, longitude) > altitude; };
    if (!above(high) || above(low))
        return std::nullopt;
    while (std::abs(high - low) > 500) {
        const qint64 middle = (high + low) / 2;
        (above(middle) ? high : low) = middle;
    }
    return at((high + low) / 2);
}
