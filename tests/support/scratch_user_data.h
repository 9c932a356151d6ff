#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

// The program's user data folder (QStandardPaths::AppDataLocation) in Qt's test mode, so that tests
// never touch an operator's real one: empty when made, removed when gone.
class ScratchUserData
{
public:
    ScratchUserData()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Sparvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Sparvane"));
        QStandardPaths::setTestModeEnabled(true);
        path_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(path_).removeRecursively();
    }
    ~ScratchUserData() { QDir(path_).removeRecursively(); }
    ScratchUserData(const ScratchUserData &) = delete;
    ScratchUserData &operator=(const ScratchUserData &) = delete;

    [[nodiscard]] const QString &path() const { return path_; }

private:
    QString path_;
};
