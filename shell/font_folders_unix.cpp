#include "font_folders.h"

// Wine ships free faces of both families; either folder, depending on the distribution.
QStringList bundledFontFolders()
{
    return {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/lib/wine/fonts")};
}
