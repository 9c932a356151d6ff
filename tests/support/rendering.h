#pragma once

// Looks at what a widget or a font actually puts on the screen.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace rendering {

// How many pixels a text in the font darkens, drawn black on white: a bold face inks more than a
// regular one.
inline int inkOf(const QFont &font, const QString &text)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    return ink / 255;
}

// The same font, regular.
inline QFont regular(QFont font)
{
    font.setBold(false);
    return font;
}

// The share of an image's pixels in a rectangle that have exactly the colour.
inline double shareOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            matching += image.pixelColor(x, y) == colour ? 1 : 0;
    return double(matching) / double(area.width() * area.height());
}

} // namespace rendering
