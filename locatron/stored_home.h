#pragma once

#include <QString>

// The operator's home as Locatron keeps it for next time, and as the beacon monitor's map reads it:
// organisation "Sparvane", application "Locatron", key "home", in the user's settings.
[[nodiscard]] QString storedHome();
void storeHome(const QString &home);
// The settings file it is kept in, for a program that watches it change.
[[nodiscard]] QString storedHomeFile();
