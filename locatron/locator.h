#pragma once

#include <QString>

#include <optional>

// Maidenhead locators and positions: reading them as operators type them, and turning one into
// the other. No widgets and no geodesy here, so scripts, the window and the fuzz target share it.

// A point in degrees, north and east positive.
struct GeoPoint
{
    double lat = 0;
    double lon = 0;
};

// The area a locator names: the canonical text, and the south-west corner, centre and size in degrees.
struct LocatorArea
{
    QString locator; // "FN31pr": field upper case, subsquare lower case
    GeoPoint southWest;
    GeoPoint centre;
    double height = 0; // degrees of latitude
    double width = 0; // degrees of longitude
};

// Something typed that could not be read: what is wrong, in words for the operator, and the
// 0-based character where it was found (-1 when it is about the text as a whole).
struct InputError
{
    QString message;
    qsizetype position = -1;
};

// Either a value or the reason there is none.
template <typename T> struct Parsed
{
    std::optional<T> value;
    InputError error;

    [[nodiscard]] explicit operator bool() const { return value.has_value(); }
};

// Locator lengths: field, square, subsquare and extended square.
inline constexpr int LocatorLengths[] = {2, 4, 6, 8};

// A locator of 2, 4, 6 or 8 characters, in either case, with no spaces inside.
[[nodiscard]] Parsed<LocatorArea> parseLocator(const QString &text);

// A latitude and longitude: decimal degrees ("41.714 -72.727", "41.714, -72.727") or degrees,
// minutes and seconds with N/S/E/W before or after ("41°42'50\"N 72°43'37\"W", "N41 42.8 W72 43.6").
// Without letters the latitude comes first. Latitude -90 up to (not including) 90; longitude -180
// to 180.
[[nodiscard]] Parsed<GeoPoint> parsePosition(const QString &text);

// The locator of `length` characters (2, 4, 6 or 8) of the square holding the point. A point on a
// boundary belongs to the square north or east of it; longitude 180 is longitude -180.
[[nodiscard]] QString locatorOf(GeoPoint point, int length);

// A place as the operator gives it: a locator (standing for its centre) or a position.
struct Place
{
    QString text; // the locator in canonical case, or the position as positionText writes it
    GeoPoint point;
    std::optional<LocatorArea> area; // set for a locator
};

// Whether the text is meant as a locator rather than a position: it starts with two letters.
[[nodiscard]] bool looksLikeLocator(const QString &text);
[[nodiscard]] Parsed<Place> parsePlace(const QString &text);
// A place that can only be a position.
[[nodiscard]] Parsed<Place> parsePositionPlace(const QString &text);

// The text of a position as the program writes it, which reads back as the same point: "41.714,-72.727".
[[nodiscard]] QString positionText(GeoPoint point);
// One coordinate for people: "41.7142° N", "72.7271° W".
[[nodiscard]] QString latitudeText(double lat);
[[nodiscard]] QString longitudeText(double lon);

// An error as the operator reads it: "character 5 ('z'): ..." or just the message.
[[nodiscard]] QString errorText(const QString &input, const InputError &error);
