/*
 * Renders the program's icons and background tile into QImages entirely in code. Each icon
 * function passes a lambda to drawIcon, which supplies a transparent, antialiased square and its
 * side as a real number. Every coordinate and pen width in those lambdas is a fraction of that
 * side, so one drawing serves every size. backgroundTile instead fills an opaque image pixel by
 * pixel from seeded noise. themeIconSizes lists the sizes make_pictures loops over for the desktop
 * icons.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtMath>

namespace {

// A transparent square picture with the drawing's strokes smoothed; draw(painter, size) paints it.
template <typename Draw> QImage drawIcon(int size, Draw draw)
{
    // The ARGB format with a transparent fill keeps whatever the drawing leaves uncovered, such as
    // the corners outside a round icon, see-through.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The side is passed as qreal so fractions are not integer-divided: at 16 px, s / 32 + 0.5
    // gives a 1.0 pen, where 16 / 32 in ints would be 0.
    draw(painter, static_cast<qreal>(size));
    return image;
}

} // namespace

QImage clockIcon(int size)
{
    return drawIcon(size, [](QPainter &p, qreal s) {
        const QPointF centre(s / 2, s / 2);
        // The one-pixel margin takes the outline's outer half: at 32 px the radius is 15 and the
        // pen s / 16 is 2, so the stroke reaches exactly the image edge at 16.
        const qreal radius = s / 2 - 1;
        p.setPen(QPen(Qt::black, s / 16));
        p.setBrush(Qt::white);
        p.drawEllipse(centre, radius, radius);
        // Hour marks.
        p.setPen(QPen(Qt::black, s / 32 + 0.5));
        // There are twelve marks, 30 degrees apart; those at 12, 3, 6 and 9 start at 0.72 of the
        // radius, so they are longer than the others, and all of them end at 0.92.
        for (int h = 0; h < 12; ++h) {
            const qreal a = qDegreesToRadians(h * 30.0);
            const qreal inner = radius * (h % 3 == 0 ? 0.72 : 0.82);
            // (sin a, -cos a) points straight up at 0 degrees and turns clockwise as a grows,
            // because image y grows downward.
            p.drawLine(centre + QPointF(qSin(a), -qCos(a)) * inner,
                centre + QPointF(qSin(a), -qCos(a)) * radius * 0.92);
        }
        auto hand = [&](qreal degrees, qreal length, const QPen &pen) {
            const qreal a = qDegreesToRadians(degrees);
            p.setPen(pen);
            p.drawLine(centre, centre + QPointF(qSin(a), -qCos(a)) * radius * length);
        };
        // 300 degrees divided by 30 per hour is the tenth hour; this hand is the thickest and the
        // shortest.
        hand(300, 0.5, QPen(Qt::black, s / 12, Qt::SolidLine, Qt::RoundCap)); // ten o'clock
        hand(60, 0.75, QPen(Qt::black, s / 16, Qt::SolidLine, Qt::RoundCap)); // ten past
        // The thin red hand at 190 degrees is drawn last of the three, so it lies on top.
        hand(190, 0.85, QPen(QColor(0xC0, 0, 0), s / 32 + 0.5, Qt::SolidLine, Qt::RoundCap));
        // The red hub goes over the point where the hands meet and covers their round caps.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC0, 0, 0));
        p.drawEllipse(centre, s / 20 + 0.5, s / 20 + 0.5);
    });
}

QImage backgroundTile()
{
    // Fine blue-grey texture that repeats without seams: noise wrapped on a torus, lightly blurred.
    constexpr int n = 96;
    // The fixed seed gives the same pixels on every run.
    QRandomGenerator random(1968);
    std::vector<double> noise(n * n);
    for (double &v : noise)
        v = random.generateDouble();
    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sum = 0;
            // This is a 3x3 box blur whose indexes wrap: at x = 0 with dx = -1, (0 - 1 + 96) % 96
            // reads column 95, so the opposite edges match when tiled.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += noise[((y + dy + n) % n) * n + (x + dx + n) % n];
            const double v = sum / 9.0 - 0.5; // about -0.2 .. 0.2
            const double fine = noise[y * n + x] - 0.5;
            // The blurred value is weighted by 60 and the raw grain by 14, then truncated toward
            // zero: v = 0.1 and fine = 0.2 give 6 + 2.8 = 8.8, so the shade is 8.
            const int shade = static_cast<int>(v * 60 + fine * 14);
            image.setPixel(x, y,
                qRgb(qBound(0, 0x5A + shade, 255), qBound(0, 0x66 + shade, 255),
                    qBound(0, 0x7C + shade, 255)));
        }
    return image;
}

QImage floppyIcon(int size)
{
    return drawIcon(size, [](QPainter &p, qreal s) {
        // The painter turns about the centre by translating there, rotating and translating back;
        // rotating first would pivot on the top-left corner and swing the disk partly out of the
        // picture.
        p.translate(s / 2, s / 2);
        p.rotate(-15);
        p.translate(-s / 2, -s / 2);
        // The body leaves a 12% margin on each side, which keeps the rotated corners inside the
        // square.
        const QRectF body(s * 0.12, s * 0.12, s * 0.76, s * 0.76);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), s / 32 + 0.5));
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.drawRect(body);
        p.setBrush(QColor(0xC8, 0xC8, 0xC8)); // metal shutter
        p.drawRect(QRectF(s * 0.32, s * 0.12, s * 0.36, s * 0.24));
        p.setBrush(QColor(0x40, 0x40, 0x40));
        // The dark window sits inside the shutter, which shares the body's top edge.
        p.drawRect(QRectF(s * 0.52, s * 0.16, s * 0.08, s * 0.16));
        p.setBrush(Qt::white); // label
        p.drawRect(QRectF(s * 0.22, s * 0.5, s * 0.56, s * 0.34));
    });
}

QImage gridIcon(int size)
{
    // A globe in grid squares with a red pin on one of them: the locator utility.
    return drawIcon(size, [](QPainter &p, qreal s) {
        const QPointF centre(s / 2, s / 2);
        const qreal radius = s / 2 - 1;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x90, 0xD0));
        p.drawEllipse(centre, radius, radius);
        // Meridians and parallels, kept inside the globe.
        QPainterPath globe;
        globe.addEllipse(centre, radius, radius);
        // The clip to the disk lets the grid lines run across the whole width and still stop at
        // the rim.
        p.setClipPath(globe);
        p.setPen(QPen(Qt::white, s / 32 + 0.5));
        p.setBrush(Qt::NoBrush);
        // For i = 1 and 2, the ellipses with horizontal radii r/3 and 2r/3 are meridians, and (2i
        // - 3)/3 gives the parallels at -r/3 and +r/3.
        for (int i = 1; i <= 2; ++i) {
            p.drawEllipse(centre, radius * i / 3.0, radius);
            const qreal y = radius * (2 * i - 3) / 3.0;
            p.drawLine(QPointF(0, centre.y() + y), QPointF(s, centre.y() + y));
        }
        p.drawLine(QPointF(centre.x(), 0), QPointF(centre.x(), s));
        p.drawLine(QPointF(0, centre.y()), QPointF(s, centre.y()));
        // Clipping is turned off before the rim is stroked, so its outer half is not cut away; the
        // rim also covers the clipped ends of the grid lines.
        p.setClipping(false);
        p.setPen(QPen(QColor(0x10, 0x30, 0x60), s / 16));
        p.drawEllipse(centre, radius, radius);
        // The pin stands in the square up and to the right of the centre.
        const QPointF tip = centre + QPointF(s * 0.14, -s * 0.08);
        p.setPen(QPen(Qt::black, s / 32 + 0.5));
        p.setBrush(QColor(0xD0, 0x10, 0x10));
        QPainterPath pin;
        pin.moveTo(tip);
        pin.lineTo(tip + QPointF(-s * 0.11, -s * 0.2));
        // The circle's box is 0.26 s wide and centred 0.24 s above the tip. The negative sweep
        // runs 250 degrees clockwise from 215, and closeSubpath adds the second straight side back
        // to the tip.
        pin.arcTo(QRectF(tip.x() - s * 0.13, tip.y() - s * 0.37, s * 0.26, s * 0.26), 215, -250);
        pin.closeSubpath();
        p.drawPath(pin);
    });
}

QList<int> themeIconSizes()
{
    // There are six sizes in ascending order, and make_pictures writes one hicolor folder for
    // each.
    return {16, 32, 48, 64, 128, 256};
}
