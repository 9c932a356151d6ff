#include "locator.h"

#include <QList>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Locators are counted in the smallest square they can name, the extended square: 30" of
// longitude by 15" of latitude. Counted from 180 W and 90 S, a field is 2400 of them each way, a
// square 240, a subsquare 10.
constexpr int FieldUnits = 2400;
constexpr int SquareUnits = 240;
constexpr int SubsquareUnits = 10;
constexpr int GridUnits = 18 * FieldUnits;
constexpr double LonUnitsPerDegree = 120.0;
constexpr double LatUnitsPerDegree = 240.0;

InputError errorAt(qsizetype position, const QString &message)
{
    return {message, position};
}

// What the character at `index` of a locator must be, and its value; an error when it is not.
std::optional<InputError> checkLocatorCharacter(QChar c, qsizetype index, qsizetype at, int *value)
{
    const char16_t u = c.toUpper().unicode();
    switch (index) {
    case 0:
    case 1:
        if (u < u'A' || u > u'Z')
            return errorAt(at, QStringLiteral("the field is two letters from A to R"));
        if (u > u'R')
            return errorAt(at, QStringLiteral("the field letters end at R"));
        *value = u - u'A';
        return std::nullopt;
    case 2:
    case 3:
        if (u < u'0' || u > u'9')
            return errorAt(at, QStringLiteral("the square is two digits"));
        *value = u - u'0';
        return std::nullopt;
    case 4:
    case 5:
        if (u < u'A' || u > u'Z')
            return errorAt(at, QStringLiteral("the subsquare is two letters from A to X"));
        if (u > u'X')
            return errorAt(at, QStringLiteral("the subsquare letters end at X"));
        *value = u - u'A';
        return std::nullopt;
    default:
        if (u < u'0' || u > u'9')
            return errorAt(at, QStringLiteral("the extended square is two digits"));
        *value = u - u'0';
        return std::nullopt;
    }
}

// The leading blanks of a text, so that errors point into the text as typed.
qsizetype leadingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isSpace())
        ++n;
    return n;
}

} // namespace

Parsed<LocatorArea> parseLocator(const QString &text)
{
    const qsizetype offset = leadingBlanks(text);
    const QString locator = text.trimmed();
    if (locator.isEmpty())
        return {std::nullopt, errorAt(-1, QStringLiteral("no locator given"))};

    // Place values of the characters: longitude first in each pair.
    constexpr int Steps[] = {FieldUnits, SquareUnits, SubsquareUnits, 1};
    int lonUnits = 0, latUnits = 0;
    const qsizetype checked = std::min<qsizetype>(locator.size(), 8);
    for (qsizetype i = 0; i < checked; ++i) {
        int value = 0;
        if (auto error = checkLocatorCharacter(locator.at(i), i, offset + i, &value))
            return {std::nullopt, *error};
        (i % 2 == 0 ? lonUnits : latUnits) += value * Steps[i / 2];
    }
    if (locator.size() > 8)
        return {std::nullopt, errorAt(offset + 8, QStringLiteral("a locator has at most 8 characters"))};
    if (locator.size() % 2 != 0)
        return {std::nullopt,
            errorAt(-1, QStringLiteral("a locator has 2, 4, 6 or 8 characters, not %1").arg(locator.size()))};

    const int size = Steps[locator.size() / 2 - 1];
    LocatorArea area;
    area.locator
        = locator.left(2).toUpper() + locator.mid(2, 2) + locator.mid(4, 2).toLower() + locator.mid(6);
    area.southWest = {-90.0 + latUnits / LatUnitsPerDegree, -180.0 + lonUnits / LonUnitsPerDegree};
    area.height = size / LatUnitsPerDegree;
    area.width = size / LonUnitsPerDegree;
    area.centre = {area.southWest.lat + area.height / 2, area.southWest.lon + area.width / 2};
    return {area, {}};
}

QString locatorOf(GeoPoint point, int length)
{
    if (!std::isfinite(point.lat) || !std::isfinite(point.lon) || length < 2 || length > 8 || length % 2)
        return {};
    // A hair of tolerance, far below an extended square, keeps a boundary typed in minutes and
    // seconds (72°43'30") from falling to the square west or south of it by rounding.
    constexpr double Tolerance = 1e-6;
    const auto units = [](double degreesFromEdge, double perDegree) {
        const double u = std::floor(degreesFromEdge * perDegree + Tolerance);
        return static_cast<int>(std::clamp(u, 0.0, GridUnits - 1.0));
    };
    const double lon = point.lon >= 180.0 ? point.lon - 360.0 : point.lon;
    const int x = units(lon + 180.0, LonUnitsPerDegree);
    const int y = units(point.lat + 90.0, LatUnitsPerDegree);

    QString text;
    const auto letter = [&](int value, char16_t first) { text += QChar(char16_t(first + value)); };
    letter(x / FieldUnits, u'A');
    letter(y / FieldUnits, u'A');
    if (length >= 4) {
        letter(x % FieldUnits / SquareUnits, u'0');
        letter(y % FieldUnits / SquareUnits, u'0');
    }
    if (length >= 6) {
        letter(x % SquareUnits / SubsquareUnits, u'a');
        letter(y % SquareUnits / SubsquareUnits, u'a');
    }
    if (length >= 8) {
        letter(x % SubsquareUnits, u'0');
        letter(y % SubsquareUnits, u'0');
    }
    return text;
}

bool looksLikeLocator(const QString &text)
{
    const QString t = text.trimmed();
    return t.size() >= 2 && t.at(0).isLetter() && t.at(1).isLetter();
}

Parsed<Place> parsePlace(const QString &text)
{
    if (looksLikeLocator(text)) {
        const Parsed<LocatorArea> locator = parseLocator(text);
        if (!locator)
            return {std::nullopt, locator.error};
        return {Place {locator.value->locator, locator.value->centre, locator.value}, {}};
    }
    return parsePositionPlace(text);
}

Parsed<Place> parsePositionPlace(const QString &text)
{
    const Parsed<GeoPoint> position = parsePosition(text);
    if (!position)
        return {std::nullopt, position.error};
    return {Place {positionText(*position.value), *position.value, std::nullopt}, {}};
}

QString positionText(GeoPoint point)
{
    // The fewest digits that read back as the same numbers: rounding to a fixed count could turn
    // 89.9999999 into 90, which is no latitude.
    const auto shortest
        = [](double degrees) { return QString::number(degrees, 'f', QLocale::FloatingPointShortest); };
    return shortest(point.lat) + QLatin1Char(',') + shortest(point.lon);
}

namespace {
QString coordinateText(double value, char positive, char negative)
{
    return QStringLiteral("%1° %2")
        .arg(std::abs(value), 0, 'f', 4)
        .arg(QLatin1Char(value < 0 ? negative : positive));
}
} // namespace

QString latitudeText(double lat)
{
    return coordinateText(lat, 'N', 'S');
}

QString longitudeText(double lon)
{
    return coordinateText(lon, 'E', 'W');
}

QString errorText(const QString &input, const InputError &error)
{
    if (error.position < 0 || error.position >= input.size())
        return error.message;
    return QStringLiteral("character %1 ('%2'): %3")
        .arg(error.position + 1)
        .arg(input.at(error.position))
        .arg(error.message);
}
