#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own, on a socket in a temporary folder, so a fake system service
// can be registered on it and nothing reaches the machine's buses. Needs the dbus-daemon program.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // False when dbus-daemon is missing or did not start; error() says why.
    [[nodiscard]] bool isRunning() const { return !address_.isEmpty(); }
    [[nodiscard]] QString error() const { return error_; }
    // A new connection to the bus under the given name, closed again with the bus.
    [[nodiscard]] QDBusConnection connect(const QString &name);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
    QStringList connections_;
};
