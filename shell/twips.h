#pragma once

#include <QRect>

// Window layouts are designed in twips; at 96 dpi 15 twips make one pixel.
[[nodiscard]] constexpr int twips(int value)
{
    return value / 15;
}
[[nodiscard]] constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}
