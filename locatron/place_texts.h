#pragma once

#include "geodesics.h"
#include "locator.h"

// What the window writes about a place and a path, in the operator's words.

// A number with `decimals` decimals, and a bearing likewise, kept in [0, 360) after rounding.
[[nodiscard]] QString decimalText(double value, int decimals);
[[nodiscard]] QString bearingText(double bearing, int decimals);

// Two lines: for a locator its centre and south-west corner, for a position its locators.
[[nodiscard]] QString placeDescription(const Place &place);
// "Short path 5932.4 km (3686.2 mi), bearing 49.0°" and its long-path partner; for one place
// twice, "Home and target are the same place" and nothing.
[[nodiscard]] QString shortPathText(const Path &path);
[[nodiscard]] QString longPathText(const Path &path);
