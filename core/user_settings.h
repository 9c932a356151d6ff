#pragma once

#include <QSettings>

// The program's own settings in the user's settings store (organisation and application
// "Sparvane"), where the protocol, the clock's record and the rig are kept.
[[nodiscard]] inline QSettings userSettings()
{
    return QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
}
