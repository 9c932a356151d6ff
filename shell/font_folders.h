#pragma once

#include <QStringList>

// Folders that may hold the Tahoma and MS Sans Serif faces the windows were drawn with, for
// registerBundledFonts to add: one file per platform behind this header.
[[nodiscard]] QStringList bundledFontFolders();
