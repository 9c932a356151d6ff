// Draws the program's small pictures: the clock icon (32x32 and 16x16), the blue-grey background
// tile (96x96) and the log book's floppy-disk icon. Run: make_pictures <resources/pictures folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>

namespace {

QImage clockIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QPointF centre(s / 2, s / 2);
    const qreal radius = s / 2 - 1;
    p.setPen(QPen(Qt::black, s / 16));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    // Hour marks.
    p.setPen(QPen(Qt::black, s / 32 + 0.5));
    for (int h = 0; h < 12; ++h) {
        const qreal a = qDegreesToRadians(h * 30.0);
        const qreal inner = radius * (h % 3 == 0 ? 0.72 : 0.82);
        p.drawLine(
            centre + QPointF(qSin(a), -qCos(a)) * inner, centre + QPointF(qSin(a), -qCos(a)) * radius * 0.92);
    }
    auto hand = [&](qreal degrees, qreal length, const QPen &pen) {
        const qreal a = qDegreesToRadians(degrees);
        p.setPen(pen);
        p.drawLine(centre, centre + QPointF(qSin(a), -qCos(a)) * radius * length);
    };
    hand(300, 0.5, QPen(Qt::black, s / 12, Qt::SolidLine, Qt::RoundCap)); // ten o'clock
    hand(60, 0.75, QPen(Qt::black, s / 16, Qt::SolidLine, Qt::RoundCap)); // ten past
    hand(190, 0.85, QPen(QColor(0xC0, 0, 0), s / 32 + 0.5, Qt::SolidLine, Qt::RoundCap));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0, 0));
    p.drawEllipse(centre, s / 20 + 0.5, s / 20 + 0.5);
    return image;
}

QImage backgroundTile()
{
    // Fine blue-grey texture that repeats without seams: noise wrapped on a torus, lightly blurred.
    constexpr int n = 96;
    QRandomGenerator random(1968);
    std::vector<double> noise(n * n);
    for (double &v : noise)
        v = random.generateDouble();
    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += noise[((y + dy + n) % n) * n + (x + dx + n) % n];
            const double v = sum / 9.0 - 0.5; // about -0.2 .. 0.2
            const double fine = noise[y * n + x] - 0.5;
            const int shade = static_cast<int>(v * 60 + fine * 14);
            image.setPixel(x, y,
                qRgb(qBound(0, 0x5A + shade, 255), qBound(0, 0x66 + shade, 255),
                    qBound(0, 0x7C + shade, 255)));
        }
    return image;
}

QImage floppyIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.translate(s / 2, s / 2);
    p.rotate(-15);
    p.translate(-s / 2, -s / 2);
    const QRectF body(s * 0.12, s * 0.12, s * 0.76, s * 0.76);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), s / 32 + 0.5));
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRect(body);
    p.setBrush(QColor(0xC8, 0xC8, 0xC8)); // metal shutter
    p.drawRect(QRectF(s * 0.32, s * 0.12, s * 0.36, s * 0.24));
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(s * 0.52, s * 0.16, s * 0.08, s * 0.16));
    p.setBrush(Qt::white); // label
    p.drawRect(QRectF(s * 0.22, s * 0.5, s * 0.56, s * 0.34));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/pictures"));
    bool ok = clockIcon(32).save(out.filePath(QStringLiteral("clock.png")));
    ok &= clockIcon(16).save(out.filePath(QStringLiteral("clock16.png")));
    ok &= backgroundTile().save(out.filePath(QStringLiteral("tile.png")));
    ok &= floppyIcon(32).save(out.filePath(QStringLiteral("floppy.png")));
    ok &= floppyIcon(16).save(out.filePath(QStringLiteral("floppy16.png")));
    return ok ? 0 : 1;
}
