#pragma once

#include <QImage>
#include <QList>

// The program's small pictures, drawn in code so that every size comes from one drawing: the clock
// icon, the blue-grey background tile, the log book's floppy-disk icon and the grid-square icon of
// Locatron. make_pictures writes them into resources/, and a test checks the committed files
// against these drawings.

[[nodiscard]] QImage clockIcon(int size);
[[nodiscard]] QImage backgroundTile();
[[nodiscard]] QImage floppyIcon(int size);
[[nodiscard]] QImage gridIcon(int size);

// The sizes of the desktop icon theme ("hicolor") that the installed programs come with.
[[nodiscard]] QList<int> themeIconSizes();
