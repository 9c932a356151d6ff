/*
 * Runs Locatron from the command line. Help and version are looked for first, then the arguments
 * are split into the --json flag and place texts. The places are read either as two places, whose
 * path printPath writes, or as one place, which printPlace describes. Results go to `out`, and
 * each reading error goes to `err` through badInput, which returns the bad-input status. With no
 * places and no --json nothing is done, so the caller opens the window.
 */
#include "locatron_command_line.h"

#include "command_line.h"
#include "place_texts.h"

#include <QTextStream>

#include <algorithm>

namespace {

const QString ProgramName = QStringLiteral("Locatron");

const QString Help = QStringLiteral(
    "Usage: Locatron [--json] HOME TARGET   distance and bearings between two places\n"
    "  or:  Locatron [--json] PLACE         the locator of a position, or the position of a locator\n"
    "  or:  Locatron                        open the window\n"
    "Sparvane's grid-square utility: Maidenhead locators, positions, and the distance and the\n"
    "short- and long-path bearings between two places on the WGS84 ellipsoid.\n"
    "\n"
    "A place is a Maidenhead locator of 2, 4, 6 or 8 characters (FN31pr) or a latitude and longitude\n"
    "(41.714 -72.727, or 41°42'50\"N 72°43'37\"W; quote it when it is one of two places).\n"
    "\n"
    "      --json        print one JSON object instead of a line of text\n"
    "      --help        display this help and exit\n"
    "      --version     output version information and exit\n"
    "\n"
    "The window remembers the home place in the user's settings.\n"
    "\n"
    "Exit status is 0 if all went well and 2 for input it cannot read.\n");

// Anything else starting with a dash is refused as an unknown option, but "-.5" passes as a
// number. A lone "-" is under two characters and counts as a place, and --json is matched before
// this is asked.
bool isOption(const QString &argument)
{
    // "-72.7" is a longitude, not an option.
    return argument.size() >= 2 && argument.at(0) == QLatin1Char('-') && !argument.at(1).isDigit()
        && argument.at(1) != QLatin1Char('.');
}

// The text is named as given, then its error; errorText counts the position within that same text,
// so for joined arguments it points into the joined string.
int badInput(QTextStream &err, const QString &input, const InputError &error)
{
    err << "Locatron: " << input << ": " << errorText(input, error) << '\n';
    return BadInputStatus;
}

// A corner or centre to a millionth of a degree, about 0.1 m.
QString pointText(GeoPoint p)
{
    return decimalText(p.lat, 6) + QLatin1Char(',') + decimalText(p.lon, 6);
}

QString pointJson(GeoPoint p)
{
    return QLatin1Char('[') + pointText(p) + QLatin1Char(']');
}

// Distances go out with three decimals in JSON, and with one decimal plus miles in the text line;
// bearings go through bearingText, which rounds after normalising.
void printPath(QTextStream &out, const Place &from, const Place &to, bool json)
{
    const Path path = pathBetween(from.point, to.point);
    // One place twice has no bearing and no long path worth the name.
    if (isSamePlace(path)) {
        // JSON keeps the same keys as for two places, with null where there is no bearing or long
        // path, so a script reads one shape.
        if (json)
            out << "{\"from\":\"" << from.text << "\",\"to\":\"" << to.text
                << "\",\"same_place\":true,\"distance_km\":0,\"long_path_km\":null,\"bearing_deg\":null,"
                   "\"long_path_bearing_deg\":null}\n";
        else
            out << from.text << " and " << to.text << " are the same place\n";
        return;
    }
    if (json) {
        out << "{\"from\":\"" << from.text << "\",\"to\":\"" << to.text
            << "\",\"same_place\":false,\"distance_km\":" << decimalText(path.distanceKm, 3)
            << ",\"long_path_km\":" << decimalText(path.longPathKm, 3)
            << ",\"bearing_deg\":" << bearingText(path.bearing, 3)
            << ",\"long_path_bearing_deg\":" << bearingText(path.longPathBearing, 3) << "}\n";
        return;
    }
    out << from.text << " to " << to.text << ": " << decimalText(path.distanceKm, 1) << " km ("
        << decimalText(path.distanceKm / KmPerMile, 1) << " mi), bearing " << bearingText(path.bearing, 1)
        << "°; long path " << decimalText(path.longPathKm, 1) << " km ("
        << decimalText(path.longPathKm / KmPerMile, 1) << " mi), bearing "
        << bearingText(path.longPathBearing, 1) << "°\n";
}

void printPlace(QTextStream &out, const Place &place, bool json)
{
    if (place.area) {
        const LocatorArea &area = *place.area;
        if (json)
            out << "{\"locator\":\"" << area.locator << "\",\"centre\":" << pointJson(area.centre)
                << ",\"south_west\":" << pointJson(area.southWest) << "}\n";
        else
            out << area.locator << ": centre " << pointText(area.centre) << ", south-west corner "
                << pointText(area.southWest) << '\n';
        return;
    }
    // A position gets the locators of the subsquare and of the extended square that hold it.
    const QString six = locatorOf(place.point, 6), eight = locatorOf(place.point, 8);
    if (json)
        out << "{\"position\":" << pointJson(place.point) << ",\"locator\":\"" << six << "\",\"locator8\":\""
            << eight << "\"}\n";
    else
        out << six << ' ' << eight << '\n';
}

} // namespace

std::optional<int> runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    bool json = false;
    QStringList places;
    // Help is looked for in every argument before anything is judged, so "--bogus --help" still
    // prints help and returns 0.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << Help;
            return 0;
        }
    }
    // As GNU tools do, --help wins over everything else, then --version.
    if (arguments.contains(QLatin1String("--version"))) {
        out << versionText(ProgramName);
        return 0;
    }
    // --json may come anywhere among the places; the first unknown option stops everything with
    // the bad-input status.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--json"))
            json = true;
        else if (isOption(argument)) {
            err << usageText(QStringLiteral("unrecognized option '%1'").arg(argument), ProgramName);
            return BadInputStatus;
        } else
            places << argument;
    }
    // No places and no --json means nothing was asked, and the empty result tells the caller to
    // open the window.
    if (places.isEmpty()) {
        if (!json)
            return std::nullopt;
        err << usageText(QStringLiteral("--json needs one or two places"), ProgramName);
        return BadInputStatus;
    }

    // Two arguments are two places when either is meant as a locator or both read as places;
    // otherwise every argument together is one position ("41 42 50 N 72 43 37 W").
    if (places.size() == 2) {
        const Parsed<Place> from = parsePlace(places.at(0)), to = parsePlace(places.at(1));
        // If either argument starts with two letters, as in FN31pr JO65ha, both are taken as
        // places even when one fails, so its own error is shown. Otherwise, unless both read
        // alone, they fall through and are joined into one position.
        if ((from && to) || looksLikeLocator(places.at(0)) || looksLikeLocator(places.at(1))) {
            if (!from)
                return badInput(err, places.at(0), from.error);
            if (!to)
                return badInput(err, places.at(1), to.error);
            printPath(out, *from.value, *to.value, json);
            return 0;
        }
    }
    const QString joined = places.join(QLatin1Char(' '));
    // Three or more arguments can only be one position given in pieces, so a locator among them
    // means too many places.
    if (places.size() > 2 && std::any_of(places.cbegin(), places.cend(), looksLikeLocator))
        return badInput(
            err, joined, {QStringLiteral("give one or two places, not %1").arg(places.size()), -1});
    // A single argument may be a locator or a position; pieces joined with spaces are read only as
    // a position.
    const Parsed<Place> place = places.size() == 1 ? parsePlace(joined) : parsePositionPlace(joined);
    if (!place)
        return badInput(err, joined, place.error);
    printPlace(out, *place.value, json);
    return 0;
}
