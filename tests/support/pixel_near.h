#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

// Whether a picture shows a colour that `matches` within one pixel of a spot: a thin line or a
// dot's edge drawn between pixel centres shares each of them with what lies below.
template <typename Match> [[nodiscard]] bool pixelNear(const QImage &picture, QPointF at, Match matches)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (matches(picture.pixelColor(qRound(at.x() - 0.5) + dx, qRound(at.y() - 0.5) + dy)))
                return true;
    return false;
}
