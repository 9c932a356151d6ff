#pragma once

#include "host_services.h"

#include <QStringList>

#include <optional>

// Host services for tests: nothing reaches the desktop or the clock; every call is written down in
// order ("minimise", "restore", "open <address>", "start <path>", "message <title>|<text>",
// "settime <iso>"), and the clock setter answers as told.
class RecordingHostServices : public HostServices
{
public:
    explicit RecordingHostServices(QString applicationFolder = QString())
        : folder_(std::move(applicationFolder))
    {
    }

    void openAddress(const QString &address) override;
    void startProgram(const QString &path) override;
    void messageBox(const QString &text, const QString &title, MessageIcon icon) override;
    [[nodiscard]] QString applicationFolder() const override { return folder_; }
    void setMainWindowState(MainWindowState state) override;
    bool setSystemTime(const SystemTime &utc) override;

    QStringList calls;
    std::optional<SystemTime> clockSetTo;
    bool clockSetterSucceeds = true;
    MessageIcon lastIcon = MessageIcon::None;

private:
    QString folder_;
};
