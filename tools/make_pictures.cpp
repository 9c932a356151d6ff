// Draws the program's small pictures into resources/: the clock icon (32x32 and 16x16), the
// blue-grey background tile (96x96) and the log book's floppy-disk icon into the pictures folder,
// and, given an icons folder too, the desktop icons of Sparvane and Locatron in every size of the
// hicolor theme. Run: make_pictures resources/pictures resources/icons
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/pictures"));
    bool ok = clockIcon(32).save(out.filePath(QStringLiteral("clock.png")));
    ok &= clockIcon(16).save(out.filePath(QStringLiteral("clock16.png")));
    ok &= backgroundTile().save(out.filePath(QStringLiteral("tile.png")));
    ok &= floppyIcon(32).save(out.filePath(QStringLiteral("floppy.png")));
    ok &= floppyIcon(16).save(out.filePath(QStringLiteral("floppy16.png")));
    if (argc > 2) {
        const QDir icons(QString::fromLocal8Bit(argv[2]));
        for (int size : themeIconSizes()) {
            const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
            ok &= icons.mkpath(folder);
            ok &= clockIcon(size).save(icons.filePath(folder + QStringLiteral("/sparvane.png")));
            ok &= gridIcon(size).save(icons.filePath(folder + QStringLiteral("/locatron.png")));
        }
    }
    return ok ? 0 : 1;
}
