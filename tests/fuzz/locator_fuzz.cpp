#include "fuzz_check.h"
#include "locator.h"

#include <cmath>

// Any bytes as a place typed by the operator: reading never crashes, every refusal points inside
// the text, and whatever reads is a place on the globe whose locators read back to the same square.

namespace {

constexpr double Slack = 1e-9;

void checkError(const QString &text, const InputError &error)
{
    FUZZ_CHECK(!error.message.isEmpty());
    FUZZ_CHECK(error.position >= -1 && error.position < std::max<qsizetype>(text.size(), 1));
    FUZZ_CHECK(!errorText(text, error).isEmpty());
}

void checkArea(const LocatorArea &area)
{
    const qsizetype length = area.locator.size();
    FUZZ_CHECK(length == 2 || length == 4 || length == 6 || length == 8);
    FUZZ_CHECK(area.southWest.lat >= -90.0 && area.southWest.lat + area.height <= 90.0 + Slack);
    FUZZ_CHECK(area.southWest.lon >= -180.0 && area.southWest.lon + area.width <= 180.0 + Slack);
    FUZZ_CHECK(locatorOf(area.centre, int(length)) == area.locator);
    const Parsed<LocatorArea> again = parseLocator(area.locator);
    FUZZ_CHECK(again && again.value->locator == area.locator);
}

void checkPosition(GeoPoint p)
{
    FUZZ_CHECK(std::isfinite(p.lat) && std::isfinite(p.lon));
    FUZZ_CHECK(p.lat >= -90.0 && p.lat < 90.0);
    FUZZ_CHECK(p.lon >= -180.0 && p.lon <= 180.0);
    // The extended square of the point holds it (longitude 180 is the grid's west edge).
    const Parsed<LocatorArea> square = parseLocator(locatorOf(p, 8));
    FUZZ_CHECK(square);
    const double lon = p.lon >= 180.0 ? p.lon - 360.0 : p.lon;
    const double tolerance = 1e-8; // the boundary allowance locatorOf makes, and then some
    FUZZ_CHECK(p.lat >= square.value->southWest.lat - tolerance);
    FUZZ_CHECK(p.lat < square.value->southWest.lat + square.value->height + tolerance);
    FUZZ_CHECK(lon >= square.value->southWest.lon - tolerance);
    FUZZ_CHECK(lon < square.value->southWest.lon + square.value->width + tolerance);
    // The text written for a position reads back as (nearly) the same point.
    const Parsed<Place> back = parsePlace(positionText(p));
    FUZZ_CHECK(back && !back.value->area);
    FUZZ_CHECK(back.value->point.lat == p.lat && back.value->point.lon == p.lon);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const Parsed<LocatorArea> locator = parseLocator(text);
    if (locator)
        checkArea(*locator.value);
    else
        checkError(text, locator.error);

    const Parsed<GeoPoint> position = parsePosition(text);
    if (position)
        checkPosition(*position.value);
    else
        checkError(text, position.error);

    const Parsed<Place> place = parsePlace(text);
    if (!place) {
        checkError(text, place.error);
    } else {
        FUZZ_CHECK(place.value->area.has_value() == looksLikeLocator(text));
        checkPosition(place.value->point);
    }
    return 0;
}
