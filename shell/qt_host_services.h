#pragma once

#include "host_services.h"

// The host services on a real desktop, through Qt. Setting the clock goes to the platform layer.
class QtHostServices : public HostServices
{
public:
    void openAddress(const QString &address, QObject *receiver = nullptr, std::function<void()> failed = {}) override;
    void startProgram(const QString &path, QObject *receiver = nullptr, std::function<void()> ended = {}) override;
    void messageBox(const QString &text, const QString &title, MessageIcon icon) override;
    [[nodiscard]] QString applicationFolder() const override;
    void setMainWindowState(MainWindowState state) override;
    void changeClock(const ClockChange &change, QObject *receiver, ClockChangeDone done) override;
    void askOperator(const QString &question, QObject *receiver, std::function<void(bool)> answer) override;
    void askToSave(
        const QString &question, QObject *receiver, std::function<void(SaveAnswer)> answer) override;
};

// Makes the Qt services the ones host() falls back on. The program and Locatron call it at start.
void useQtHostServicesByDefault();
