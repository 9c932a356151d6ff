/*
 * Loads each committed PNG under SPARVANE_RESOURCES and compares it pixel by pixel with the image
 * that the matching drawing function from pictures.h makes now. The _data function pairs each file
 * path with a std::function that draws it, and each row loads one file and calls one drawing. The
 * rows cover the clock and grid icons at every hicolor size. A separate test pins that list of
 * sizes, so the loop and themeIconSizes() must change together.
 */
#include "pictures.h"

#include <QDir>
#include <QImage>
#include <QTest>

// The committed pictures and desktop icons are what make_pictures draws today, in every size the
// installed programs come with.
class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void committedPicturesMatchTheDrawings_data();
    void committedPicturesMatchTheDrawings();
    void themeHasTheUsualSizes();
};

// Without this declaration, addColumn and QFETCH cannot carry std::function values through the
// test data.
Q_DECLARE_METATYPE(std::function<QImage()>)

void PicturesTest::committedPicturesMatchTheDrawings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::function<QImage()>>("drawing");
    const QDir resources(QStringLiteral(SPARVANE_RESOURCES));
    QTest::newRow("clock.png") << resources.filePath(QStringLiteral("pictures/clock.png"))
                               << std::function<QImage()>([] { return clockIcon(32); });
    QTest::newRow("clock16.png") << resources.filePath(QStringLiteral("pictures/clock16.png"))
                                 << std::function<QImage()>([] { return clockIcon(16); });
    QTest::newRow("tile.png") << resources.filePath(QStringLiteral("pictures/tile.png"))
                              << std::function<QImage()>(backgroundTile);
    QTest::newRow("floppy.png") << resources.filePath(QStringLiteral("pictures/floppy.png"))
                                << std::function<QImage()>([] { return floppyIcon(32); });
    QTest::newRow("floppy16.png") << resources.filePath(QStringLiteral("pictures/floppy16.png"))
                                  << std::function<QImage()>([] { return floppyIcon(16); });
    // These sizes must match themeIconSizes(), which themeHasTheUsualSizes checks, or an installed
    // size goes untested.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("icons/hicolor/%1x%1/apps/").arg(size);
        // addRow formats the row name printf-style, giving names such as "sparvane 48".
        QTest::addRow("sparvane %d", size) << resources.filePath(folder + QStringLiteral("sparvane.png"))
                                           << std::function<QImage()>([size] { return clockIcon(size); });
        QTest::addRow("locatron %d", size) << resources.filePath(folder + QStringLiteral("locatron.png"))
                                           << std::function<QImage()>([size] { return gridIcon(size); });
    }
}

void PicturesTest::committedPicturesMatchTheDrawings()
{
    QFETCH(QString, file);
    QFETCH(std::function<QImage()>, drawing);
    QImage committed;
    // On a failed load, the path is printed so the missing or broken file can be found.
    QVERIFY2(committed.load(file, "PNG"), qPrintable(file));
    const QImage drawn = drawing();
    // Comparing sizes first makes a wrong size fail with its dimensions rather than as a pixel
    // mismatch.
    QCOMPARE(committed.size(), drawn.size());
    // Converting both images to ARGB32 compares the pixels alone, whatever format the PNG loaded
    // in or the drawing used.
    QCOMPARE(committed.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32));
}

void PicturesTest::themeHasTheUsualSizes()
{
    QCOMPARE(themeIconSizes(), QList<int>({16, 32, 48, 64, 128, 256}));
}

QTEST_MAIN(PicturesTest)
#include "picturestest.moc"
