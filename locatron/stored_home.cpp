/*
 * Reads and writes the home string through a QSettings object made afresh for each call, under one
 * fixed organisation, application and key.
 */
#include "stored_home.h"

#include <QSettings>

namespace {

QSettings homeSettings()
{
    return QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron"));
}

const QString HomeKey = QStringLiteral("home");

} // namespace

QString storedHome()
{
    return homeSettings().value(HomeKey).toString();
}

void storeHome(const QString &home)
{
    homeSettings().setValue(HomeKey, home);
}

QString storedHomeFile()
{
    return homeSettings().fileName();
}
