#include "design_fonts.h"
#include "test_environment.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

// The design's faces: Tahoma registered at start, MS Sans Serif's regular face only once a window
// asks for it, and every bold MS Sans Serif drawn with Tahoma.
class DesignFontsTest : public QObject
{
    Q_OBJECT

private slots:
    void bundledFacesAreRegisteredWhenFirstWanted()
    {
        TestEnvironment env;
        registerBundledFonts();
        QCOMPARE(QFontInfo(tahoma(8.25)).family(), QStringLiteral("Tahoma"));
        // A program that shows only Tahoma has not read the other face.
        QVERIFY(!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")));
        QCOMPARE(QFontInfo(designFont(QStringLiteral("MS Sans Serif"), 8.25, true)).family(),
            QStringLiteral("Tahoma"));
        QVERIFY(!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")));

        // Asked for in its regular weight, it is there at once.
        QCOMPARE(QFontInfo(designFont(QStringLiteral("MS Sans Serif"), 8.25)).family(),
            QStringLiteral("MS Sans Serif"));
        QCOMPARE(QFontInfo(designFont(QStringLiteral("MS Sans Serif"), 8.25, true)).family(),
            QStringLiteral("Tahoma"));
    }
};

QTEST_MAIN(DesignFontsTest)
#include "designfontstest.moc"
