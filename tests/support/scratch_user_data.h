#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
        remove();
    }
    ~ScratchUserData() { remove(); }
    ScratchUserData(const ScratchUserData &) = delete;
    ScratchUserData &operator=(const ScratchUserData &) = delete;

    [[nodiscard]] const QString &path() const { return path_; }

private:
    // A test may have put a file where the folder belongs.
    void remove() const
    {
        QDir(path_).removeRecursively();
        QFile::remove(path_);
    }

    QString path_;
};
