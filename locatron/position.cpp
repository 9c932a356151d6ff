/*
 * Parses a latitude and longitude typed in free form into a GeoPoint, in three passes. tokenize
 * splits the text into numbers, hemisphere letters, unit marks, blanks and commas. group gathers
 * those tokens into coordinates. degreesOf turns each coordinate's degrees, minutes and seconds
 * into signed degrees. parsePosition runs the passes in that order and stops at the first
 * InputError. It then uses the hemisphere letters to tell latitude from longitude and checks both
 * ranges. Each error carries the text position of the token at fault, or -1 when no single token
 * is to blame.
 */
#include "locator.h"

#include <QList>

#include <cmath>

// Reading a latitude and longitude as operators write them.

namespace {

// The order of these values matters: degreesOf compares units with < and gives an unmarked number
// the unit after the previous one through int(previous) + 1.
enum class Unit { None, Degrees, Minutes, Seconds };

struct Token
{
    enum Kind { Number, Hemisphere, Mark, Blank, Comma };

    Token(Kind kind, qsizetype at)
        : kind(kind)
        , at(at)
    {
    }

    Kind kind;
    // The index in the input text where the token begins; every error about this token points
    // here.
    qsizetype at;
    double value = 0; // Number: its size, without the sign
    bool negative = false; // Number: written with "-"
    bool sign = false; // Number: written with "+" or "-"
    bool fraction = false; // Number: has a decimal point
    QChar letter; // Hemisphere: N, S, E or W
    Unit unit = Unit::None; // Mark
};

// A coordinate as written: its numbers with their units, and its hemisphere letter if any.
struct Coordinate
{
    // These run in parallel with units: units.at(i) is the mark written after numbers.at(i), or
    // None when there is none. group appends to both together, so their sizes always match.
    QList<Token> numbers;
    QList<Unit> units;
    std::optional<Token> hemisphere;
    // Where the coordinate begins in the text, used for error positions; it stays -1 until its
    // first number or leading letter is seen.
    qsizetype at = -1;
};

InputError errorAt(qsizetype at, const QString &message)
{
    return {message, at};
}

// Typographic look-alikes count the same as the plain keyboard marks, so a pasted position with
// curly quotes or primes reads as degrees, minutes and seconds.
Unit markUnit(QChar c)
{
    switch (c.unicode()) {
    case u'°':
    case u'º':
        return Unit::Degrees;
    case u'\'':
    case u'′':
    case u'’':
        return Unit::Minutes;
    case u'"':
    case u'″':
    case u'”':
        return Unit::Seconds;
    default:
        return Unit::None;
    }
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A number at `i`: optional sign, digits, optional decimal point and digits.
std::optional<InputError> readNumber(const QString &text, qsizetype *i, QList<Token> *tokens)
{
    // The token's position includes the sign, but the value is parsed from just after it, so value
    // is always the magnitude. For "-72.727", sign and negative are set, value is 72.727, and *i
    // moves past the last digit.
    Token t(Token::Number, *i);
    qsizetype j = *i;
    if (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')) {
        t.sign = true;
        t.negative = text.at(j) == QLatin1Char('-');
        ++j;
    }
    const qsizetype start = j;
    qsizetype digits = 0;
    for (; j < text.size() && isAsciiDigit(text.at(j)); ++j)
        ++digits;
    if (j < text.size() && text.at(j) == QLatin1Char('.')) {
        t.fraction = true;
        for (++j; j < text.size() && isAsciiDigit(text.at(j)); ++j)
            ++digits;
    }
    // A bare "+", "-" or "." has no digits and is refused here rather than read as zero.
    if (digits == 0)
        return errorAt(*i, QStringLiteral("a number needs digits"));
    bool ok = false;
    t.value = text.mid(start, j - start).toDouble(&ok);
    // Digits beyond a double's range are refused, whether the conversion reports failure or gives
    // infinity.
    if (!ok || !std::isfinite(t.value))
        return errorAt(*i, QStringLiteral("this number is too long"));
    tokens->append(t);
    *i = j;
    return std::nullopt;
}

// Splits the text into numbers, hemisphere letters, unit marks, blanks and commas.
std::optional<InputError> tokenize(const QString &text, QList<Token> *tokens)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const QChar upper = c.toUpper();
        if (c.isSpace()) {
            tokens->append(Token(Token::Blank, i++));
        } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            tokens->append(Token(Token::Comma, i++));
        } else if (QStringLiteral("NSEW").contains(upper)) {
            Token t(Token::Hemisphere, i++);
            t.letter = upper;
            tokens->append(t);
        } else if (markUnit(c) != Unit::None) {
            Token t(Token::Mark, i++);
            t.unit = markUnit(c);
            tokens->append(t);
        } else if (isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('+')
            || c == QLatin1Char('-')) {
            // readNumber moves i past the whole number itself, which is why this branch does not
            // increment it.
            if (auto error = readNumber(text, &i, tokens))
                return error;
        } else {
            return errorAt(
                i, QStringLiteral("a position is written with digits, N, S, E, W, ° ' \" and a comma"));
        }
    }
    return std::nullopt;
}

// The next token after `i` that is not a blank, or nothing.
const Token *nextSolid(const QList<Token> &tokens, qsizetype i)
{
    // Passing -1 as i gives the first non-blank token of the whole list.
    for (qsizetype k = i + 1; k < tokens.size(); ++k)
        if (tokens.at(k).kind != Token::Blank)
            return &tokens.at(k);
    return nullptr;
}

// Groups the tokens into coordinates. With hemisphere letters, each letter opens (when written
// first) or closes (when written last) a coordinate. Without them, a comma parts the two, or a
// degree mark opens the second, or there are just two numbers.
std::optional<InputError> group(const QList<Token> &tokens, QList<Coordinate> *coordinates)
{
    // The whole input is scanned first because the grouping rule for every token depends on which
    // kinds occur anywhere in it.
    bool letters = false, degreeMarks = false, marks = false, commas = false;
    for (const Token &t : tokens) {
        letters |= t.kind == Token::Hemisphere;
        marks |= t.kind == Token::Mark;
        degreeMarks |= t.kind == Token::Mark && t.unit == Unit::Degrees;
        commas |= t.kind == Token::Comma;
    }
    const Token *first = nextSolid(tokens, -1);
    const bool lettersFirst = first && first->kind == Token::Hemisphere;

    Coordinate current;
    // Only a coordinate holding a number or a letter is kept, so doubled commas or a close at the
    // very start add nothing. current is reset in every case.
    const auto close = [&] {
        if (!current.numbers.isEmpty() || current.hemisphere)
            coordinates->append(current);
        current = Coordinate();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        switch (t.kind) {
        case Token::Blank:
            break;
        case Token::Comma:
            // When letters are present they delimit the coordinates, so commas are ignored.
            if (!letters)
                close();
            break;
        case Token::Hemisphere:
            if (lettersFirst) {
                // When letters come first, a second letter before any number is an error, as in "N
                // E 41". Otherwise the letter closes the previous coordinate and opens a new one
                // at its own position.
                if (current.hemisphere && current.numbers.isEmpty())
                    return errorAt(current.hemisphere->at,
                        QStringLiteral("the hemisphere letter has no number after it"));
                close();
                current.hemisphere = t;
                current.at = t.at;
            } else {
                if (current.numbers.isEmpty())
                    return errorAt(t.at, QStringLiteral("the hemisphere letter has no number before it"));
                current.hemisphere = t;
                close();
            }
            break;
        case Token::Mark:
            // A mark needs a number just before it that has no mark yet, so "°41" and "41°°" are
            // both refused. The isEmpty test keeps last() from running on an empty list.
            if (current.numbers.isEmpty() || current.units.last() != Unit::None)
                return errorAt(t.at, QStringLiteral("a unit mark goes right after a number"));
            current.units.last() = t.unit;
            break;
        case Token::Number: {
            const Token *next = nextSolid(tokens, i);
            // In "41°42'50\" 72°43'37\"", the number 72 arrives while current already holds 41, 42
            // and 50, and the next solid token is °, so the first coordinate is closed before 72
            // starts the second.
            if (!letters && degreeMarks && !current.numbers.isEmpty() && next && next->kind == Token::Mark
                && next->unit == Unit::Degrees)
                close();
            // A leading hemisphere letter has already set at, and it is kept.
            if (current.numbers.isEmpty() && current.at < 0)
                current.at = t.at;
            current.numbers.append(t);
            current.units.append(Unit::None);
            break;
        }
        }
    }
    // With trailing letters, numbers left over at the end lack their letter, as in "41.7N 72.7".
    if (letters && !lettersFirst && !current.numbers.isEmpty())
        return errorAt(
            current.at, QStringLiteral("N, S, E or W must follow this coordinate, as it does the other"));
    if (current.hemisphere && current.numbers.isEmpty())
        return errorAt(
            current.hemisphere->at, QStringLiteral("the hemisphere letter has no number after it"));
    close();

    // "41.714 -72.727": two bare numbers are the latitude and the longitude.
    if (!letters && !marks && !commas && coordinates->size() == 1) {
        const Coordinate both = coordinates->takeFirst();
        if (both.numbers.size() != 2)
            return errorAt(-1,
                QStringLiteral("give the latitude and longitude as two numbers, or part them with a comma"));
        for (const Token &number : both.numbers)
            coordinates->append(Coordinate {{number}, {Unit::None}, std::nullopt, number.at});
    }
    return std::nullopt;
}

// Degrees, minutes and seconds as written: units in that order, a sign only in front, a fraction
// only on the last number, minutes and seconds under 60.
std::optional<InputError> degreesOf(const Coordinate &c, double *degrees)
{
    if (c.numbers.isEmpty())
        return errorAt(c.at, QStringLiteral("a coordinate needs a number"));
    if (c.numbers.size() > 3)
        return errorAt(
            c.numbers.at(3).at, QStringLiteral("a coordinate has at most degrees, minutes and seconds"));
    double total = 0;
    Unit previous = Unit::None;
    for (qsizetype i = 0; i < c.numbers.size(); ++i) {
        const Token &n = c.numbers.at(i);
        // An unmarked number takes the unit after the previous one: bare "41 42.5" reads as 41°
        // 42.5', giving 41 + 42.5/60 = 41.7083. A number unmarked after seconds would get a unit
        // past Seconds and is refused by the next check.
        const Unit unit = c.units.at(i) != Unit::None ? c.units.at(i) : Unit(int(previous) + 1);
        if (unit <= previous || unit > Unit::Seconds)
            return errorAt(n.at, QStringLiteral("degrees, minutes and seconds come in that order"));
        if (n.sign && i > 0)
            return errorAt(n.at, QStringLiteral("only the degrees may have a sign"));
        if (n.sign && c.hemisphere)
            return errorAt(n.at, QStringLiteral("give a sign or a hemisphere letter, not both"));
        if (n.fraction && i + 1 < c.numbers.size())
            return errorAt(n.at, QStringLiteral("only the last number of a coordinate may have a fraction"));
        // Degrees are not bounded here; parsePosition checks their range once the sign is applied.
        if (unit == Unit::Minutes && n.value >= 60)
            return errorAt(n.at, QStringLiteral("minutes must be under 60"));
        if (unit == Unit::Seconds && n.value >= 60)
            return errorAt(n.at, QStringLiteral("seconds must be under 60"));
        total += unit == Unit::Degrees ? n.value : unit == Unit::Minutes ? n.value / 60 : n.value / 3600;
        previous = unit;
    }
    // "72 43 37 W" totals 72 + 43/60 + 37/3600 = 72.726944 and is negated by W to -72.726944. A
    // sign and a letter together never reach this point, because of the check above.
    const bool negative = c.numbers.first().negative
        || (c.hemisphere
            && (c.hemisphere->letter == QLatin1Char('S') || c.hemisphere->letter == QLatin1Char('W')));
    *degrees = negative ? -total : total;
    return std::nullopt;
}

bool isLatitude(const Coordinate &c)
{
    // This needs a hemisphere letter. In parsePosition, group ensures that when one coordinate has
    // a letter both do: trailing letters close every coordinate, and leading letters open every
    // coordinate.
    return c.hemisphere->letter == QLatin1Char('N') || c.hemisphere->letter == QLatin1Char('S');
}

} // namespace

Parsed<GeoPoint> parsePosition(const QString &text)
{
    const auto fail = [](const InputError &error) { return Parsed<GeoPoint> {std::nullopt, error}; };
    QList<Token> tokens;
    if (auto error = tokenize(text, &tokens))
        return fail(*error);
    QList<Coordinate> coordinates;
    if (auto error = group(tokens, &coordinates))
        return fail(*error);
    if (coordinates.isEmpty())
        return fail(errorAt(-1, QStringLiteral("no position given")));
    if (coordinates.size() == 1)
        return fail(errorAt(-1, QStringLiteral("a position needs a latitude and a longitude")));
    if (coordinates.size() > 2)
        return fail(
            errorAt(coordinates.at(2).at, QStringLiteral("a position has only a latitude and a longitude")));

    Coordinate lat = coordinates.at(0), lon = coordinates.at(1);
    // With letters, "72W 41N" is swapped so that the latitude comes first. Without them, the first
    // coordinate is taken as the latitude.
    if (lat.hemisphere) {
        if (isLatitude(lat) == isLatitude(lon))
            return fail(errorAt(lon.hemisphere->at,
                isLatitude(lat) ? QStringLiteral("two latitudes: one coordinate needs E or W")
                                : QStringLiteral("two longitudes: one coordinate needs N or S")));
        if (!isLatitude(lat))
            std::swap(lat, lon);
    }
    GeoPoint point;
    if (auto error = degreesOf(lat, &point.lat))
        return fail(*error);
    if (auto error = degreesOf(lon, &point.lon))
        return fail(*error);
    // The range is checked after the sign is applied, so 91 S fails here as -91.
    if (point.lat < -90.0 || point.lat >= 90.0)
        return fail(
            errorAt(lat.at, QStringLiteral("the latitude must be from 90° S up to, not including, 90° N")));
    if (point.lon < -180.0 || point.lon > 180.0)
        return fail(errorAt(lon.at, QStringLiteral("the longitude must be between 180° W and 180° E")));
    return {point, {}};
}
