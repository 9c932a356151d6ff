// How long the beacon monitor takes to work out its map's night shading, which it does once a
// minute, at 1x and 2x; beside it, drawing the bare map picture once onto an image of the same size,
// the least that any repaint of the map costs.
// Run: shading_benchmark [rounds]
// Prints "RESULT <key> <ms>" lines (medians).
#include "bench_support.h"

#include "daylight_shading.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <functional>

namespace {

double medianMs(int rounds, const std::function<void(int)> &work)
{
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        const qint64 start = bench::monotonicNs();
        work(round);
        ms.push_back(double(bench::monotonicNs() - start) / 1e6);
    }
    return bench::percentile(ms, 0.5);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
    QFile json(QStringLiteral(":/beacons/world_map.json"));
    const QImage map(QStringLiteral(":/beacons/world_map.png"));
    if (!json.open(QIODevice::ReadOnly) || map.isNull())
        return 1;
    const std::optional<WorldMapProjection> projection = WorldMapProjection::fromJson(json.readAll());
    if (!projection)
        return 1;

    // A minute apart, as the monitor works it out.
    const QDateTime start(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);
    int keep = 0;
    for (const qreal scale : {1.0, 2.0}) {
        const QString suffix = scale == 1.0 ? QString() : QStringLiteral("_2x");
        const double shading = medianMs(rounds, [&](int round) {
            const QImage overlay = daylightShading::overlay(
                *projection, map.size(), scale, sunPosition(start.addSecs(60 * round)));
            keep += qAlpha(overlay.pixel(0, 0));
        });
        const double reference = medianMs(rounds, [&](int) {
            QImage image(map.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            QPainter painter(&image);
            painter.drawImage(QRect(QPoint(0, 0), map.size()), map);
            painter.end();
            keep += qAlpha(image.pixel(0, 0));
        });
        bench::result(qPrintable(QStringLiteral("shading%1_ms").arg(suffix)), shading);
        bench::result(qPrintable(QStringLiteral("shading%1_ref_ms").arg(suffix)), reference);
    }
    return keep < 0 ? 1 : 0;
}
