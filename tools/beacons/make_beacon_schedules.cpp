// Writes the NCDXF/IARU beacon schedule for each of the five bands, one hour per file, in the
// layout the beacon monitor reads. Run: make_beacon_schedules <resources/beacons folder>
#include "beacon_table.h"
#include "schedule.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDir().mkpath(out.path());
    for (int band = 0; band < BandCount; ++band) {
        const QString name = bands().at(band).fileName.mid(1);
        QFile file(out.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(scheduleFileText(band)) < 0 || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
