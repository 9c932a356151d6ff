#include "keying.h"

#include "beacon_table.h"

#include <cmath>

QString morseOf(QChar character)
{
    static const char *const letters[] = {".-", "-...", "-.-.", "-..", ".", "..-.", "--.", "....", "..", ".---",
        "-.-", ".-..", "--", "-.", "---", ".--.", "--.-", ".-.", "...", "-", "..-", "...-", ".--", "-..-", "-.--",
        "--.."};
    static const char *const digits[] = {"-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...",
        "---..", "----."};
    const char16_t c = QChar::toUpper(character.unicode());
    if (c >= u'A' && c <= u'Z')
        return QString::fromLatin1(letters[c - u'A']);
    if (c >= u'0' && c <= u'9')
        return QString::fromLatin1(digits[c - u'0']);
    return {};
}

KeyingTemplate keyingTemplate(const QString &call)
{
    KeyingTemplate result {call, {}};
    int element = 0; // the time in elements
    bool first = true;
    for (const QChar character : call) {
        const QString pattern = morseOf(character);
        if (pattern.isEmpty())
            continue;
        if (!first)
            element += 3 - 1; // a letter space; the element space after the last mark is already counted
        first = false;
        for (const QChar mark : pattern) {
            const int length = mark == QLatin1Char('-') ? 3 : 1;
            result.keyDowns.push_back({element * ElementMs, (element + length) * ElementMs, -1, 1});
            element += length + 1;
        }
    }
    element += 7 - 1; // the word space
    // The dashes last a whole second, not a whole number of elements; each letter space starts where
    // the dash before it ends.
    int begin = element * ElementMs;
    for (int dash = 0; dash < DashCount; ++dash) {
        result.keyDowns.push_back({begin, begin + LongDashMs, dash, std::pow(10.0, -dash)});
        begin += LongDashMs + 3 * ElementMs;
    }
    return result;
}

const std::vector<KeyingTemplate> &beaconTemplates()
{
    static const std::vector<KeyingTemplate> templates = [] {
        std::vector<KeyingTemplate> all;
        for (const Beacon &beacon : beacons())
            all.push_back(keyingTemplate(beacon.callSign));
        return all;
    }();
    return templates;
}
