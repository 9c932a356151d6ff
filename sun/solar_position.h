#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

// The sun seen from the earth's centre, by the formulae of NOAA's solar calculator (Global
// Monitoring Laboratory, after Jean Meeus, "Astronomical Algorithms", 2nd ed., chapters 25 and 28):
// a few hundredths of a degree at worst between 1800 and 2100, far finer than a map pixel
// (a quarter of a degree) or an operator's beam.

// Where the sun is at one moment. Angles in degrees.
struct SunPosition
{
    double apparentLongitude = 0; // along the ecliptic from the March equinox, [0, 360)
    double rightAscension = 0; // [0, 360)
    double declination = 0; // north positive
    double equationOfTime = 0; // minutes that a sundial runs ahead of mean solar time
    double subsolarLatitude = 0; // the point with the sun overhead: the declination
    double subsolarLongitude = 0; // east positive, [-180, 180)
};

// The sun at a moment (in any time zone; it is taken in UTC, and UT stands in for dynamical time,
// which moves the sun by under 0.001°).
[[nodiscard]] SunPosition sunPosition(const QDateTime &moment);

// Altitude of the sun's centre over the horizon of a place (north and east positive), without
// refraction: 0 on the geometric horizon, negative below it.
[[nodiscard]] double sunAltitude(const SunPosition &sun, double latitude, double longitude);

// Altitudes that name the light of the day.
namespace sunAltitudes {
// Sunrise and sunset as almanacs give them: the upper limb on the horizon, with standard refraction.
inline constexpr double Sunrise = -0.833;
// The end of civil twilight, where the night side begins.
inline constexpr double CivilTwilight = -6.0;
} // namespace sunAltitudes

// Whether a place is in day, on the grey line (the sun's centre between the horizon and civil
// twilight) or in the night.
enum class Daylight { Day, GreyLine, Night };
[[nodiscard]] Daylight daylightAt(double sunAltitude);

// When the sun's centre crosses the given altitude at a place on the solar day around the local
// noon of `date` (rising before that noon, setting after it), to the second, in UTC; nothing when
// it stays above or below all day (polar summer or night).
enum class Crossing { Rising, Setting };
[[nodiscard]] std::optional<QDateTime> sunCrossing(
    QDate date, double latitude, double longitude, double altitude, Crossing crossing);
