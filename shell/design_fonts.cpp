#include "design_fonts.h"

#include "font_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>

namespace {

bool bundledFontsWanted = false;

// Registers one of the bundled faces from whichever folder holds it.
void registerBundledFace(const char *file)
{
    for (const QString &folder : bundledFontFolders()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(file));
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

} // namespace

QFont designFont(const QString &family, qreal pointSize, bool bold, bool underline)
{
    // Wine's MS Sans Serif is a bitmap face without a bold, and bitmaps are not emboldened: its bold
    // is Tahoma's, the outline face that Windows itself puts in MS Sans Serif's place, emboldened
    // like every bold Tahoma of the program.
    const bool boldSansSerif = bold && family == u"MS Sans Serif";
    // The regular face is registered when a window first asks for it, so a program that shows
    // only Tahoma does not read it at start.
    static bool sansSerifRegistered = false;
    if (bundledFontsWanted && !bold && family == u"MS Sans Serif" && !sansSerifRegistered) {
        sansSerifRegistered = true;
        registerBundledFace("ms_sans_serif.ttf");
    }
    QFont font(boldSansSerif ? QStringLiteral("Tahoma") : family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void registerBundledFonts()
{
    if (bundledFontsWanted)
        return;
    bundledFontsWanted = true;
    // Wine's bold Tahoma is left out on purpose: its hinting thins the stems back to regular at
    // 9 pt and up, while the emboldened regular face stays bold at every size.
    registerBundledFace("tahoma.ttf");
    // Stand-ins with close widths for the families that no free font ships under their own name.
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"), {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(
        QStringLiteral("Small Fonts"), {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
}
