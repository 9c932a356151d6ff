#include "private_bus.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// A session-type bus that lets every connection own any name and call anything.
QByteArray configuration(const QString &socketPath)
{
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path=")
        + socketPath.toUtf8()
        + QByteArrayLiteral("</listen>\n"
                            "  <auth>EXTERNAL</auth>\n"
                            "  <policy context=\"default\">\n"
                            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                            "    <allow eavesdrop=\"true\"/>\n"
                            "    <allow own=\"*\"/>\n"
                            "  </policy>\n"
                            "</busconfig>\n");
}

} // namespace

PrivateBus::PrivateBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)
        || config.write(configuration(dir_.filePath(QStringLiteral("bus")))) < 0) {
        error_ = QStringLiteral("cannot write the bus configuration");
        return;
    }
    config.close();
    daemon_.start(program,
        {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--print-address")});
    // Set-up, before anything is measured: waiting here holds up nothing.
    while (daemon_.waitForReadyRead(10'000) && !daemon_.canReadLine()) { }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // Its complaints (about the file limit, say) are read only when it failed to start.
    if (address_.isEmpty())
        error_ = QStringLiteral("dbus-daemon did not start: ")
            + QString::fromLocal8Bit(daemon_.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    for (const QString &name : std::as_const(connections_))
        QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}
