#pragma once

#include <QString>

#include <array>
#include <vector>

// How a beacon keys its transmitter in its ten-second slot: its call sign in Morse at 22.2 words per
// minute, a word space, then four dashes of one second at 100 W, 10 W, 1 W and 0.1 W, each separated
// by a letter space. The transmitter is keyed from the start of the slot.

inline constexpr int ElementMs = 54; // one dot
inline constexpr int DashCount = 4;
inline constexpr int LongDashMs = 1000;
inline constexpr int SlotMs = 10'000;
inline constexpr std::array<double, DashCount> DashWatts {100, 10, 1, 0.1};

// One stretch of key-down, in milliseconds from the start of the slot.
struct KeyDown
{
    int startMs = 0;
    int endMs = 0;
    int dash = -1; // -1 for an element of the call sign, 0..3 for the long dashes
    // The power against the first dash's: 1 for the call sign and the 100 W dash, then 0.1, 0.01, 0.001.
    double level = 1;
};

struct KeyingTemplate
{
    QString call;
    std::vector<KeyDown> keyDowns; // in time order; the last four are the long dashes
    [[nodiscard]] const KeyDown &dash(int index) const { return keyDowns[keyDowns.size() - DashCount + index]; }
};

// The Morse pattern of a letter or digit as dots and dashes (".-"), or an empty text for any other
// character.
[[nodiscard]] QString morseOf(QChar character);

// The template of a call sign; characters without a Morse pattern are left out.
[[nodiscard]] KeyingTemplate keyingTemplate(const QString &call);

// The templates of the beacons in the order of the beacon table, made once.
[[nodiscard]] const std::vector<KeyingTemplate> &beaconTemplates();
