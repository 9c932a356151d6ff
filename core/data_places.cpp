#include "data_places.h"

#include "host_services.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString programFolder()
{
    return QDir::fromNativeSeparators(host().applicationFolder());
}

} // namespace

QString installedDataFolder()
{
    return QDir::cleanPath(programFolder() + QStringLiteral("/../share/sparvane"));
}

bool runsFromInstalledTree()
{
    return QFileInfo(installedDataFolder()).isDir();
}

QString readOnlyDataFile(const QString &backslashName)
{
    const QString besideProgram = applicationFile(backslashName);
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    const QString installed = QDir(installedDataFolder()).filePath(bareFileName(backslashName));
    if (QFileInfo::exists(installed))
        return QDir::toNativeSeparators(installed);
    return besideProgram;
}

QString writableDataFile(const QString &backslashName)
{
    // Root can write anywhere, so an installed tree is recognised by its layout, not by permissions.
    if (!runsFromInstalledTree() && QFileInfo(programFolder()).isWritable())
        return applicationFile(backslashName);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return applicationFile(backslashName);
    // A folder that cannot be made shows up as an error naming the file when the file is opened.
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(QDir(folder).filePath(bareFileName(backslashName)));
}
