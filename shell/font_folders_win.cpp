#include "font_folders.h"

// Windows has both families installed already: nothing to add.
QStringList bundledFontFolders()
{
    return {};
}
