#pragma once

#include <QString>

// Where the program finds the files it only reads and keeps the file it writes. A build folder or a
// portable copy keeps everything beside the executable, as it always has; an installed program
// (<prefix>/bin/sparvane) reads from <prefix>/share/sparvane and keeps its log book in the user's
// data folder, because the folder of an installed executable is no place for a user's files. Every
// place is found relative to the executable, so an installed tree can be moved to another prefix.

// The read-only data folder of an installed tree: ../share/sparvane relative to the executable.
[[nodiscard]] QString installedDataFolder();

// True when the executable sits in an installed tree, that is when installedDataFolder() exists.
[[nodiscard]] bool runsFromInstalledTree();

// A read-only file named with a leading backslash ("\14.100.txt"): beside the executable when it is
// there, else in the installed data folder. When neither holds it, the place beside the executable,
// so that a message about the missing file names the first place looked at.
[[nodiscard]] QString readOnlyDataFile(const QString &backslashName);

// The place of a file the program writes ("\contacts.mdb"): beside the executable when the program
// runs from a folder it can write that is not an installed tree; otherwise in the user's data folder
// (QStandardPaths::AppDataLocation), which is created here when it is missing.
[[nodiscard]] QString writableDataFile(const QString &backslashName);
