#include "fake_timedated.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString Service = QStringLiteral("org.freedesktop.timedate1");

} // namespace

bool FakeTimedated::registerOn(QDBusConnection bus)
{
    return bus.registerVirtualObject(QStringLiteral("/org/freedesktop/timedate1"), this)
        && bus.registerService(Service);
}

QString FakeTimedated::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.freedesktop.timedate1\"/>");
}

bool FakeTimedated::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
        && message.member() == QLatin1String("Get")) {
        ++propertyReads;
        const QVariantList arguments = message.arguments();
        const QString property = arguments.value(1).toString();
        if (arguments.value(0).toString() != Service
            || (property != QLatin1String("NTP") && property != QLatin1String("NTPSynchronized")))
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                    QStringLiteral("no such property")));
        else
            connection.send(message.createReply(QVariant::fromValue(
                QDBusVariant(property == QLatin1String("NTP") ? networkTime : synchronised))));
        return true;
    }
    if (message.interface() == Service && message.member() == QLatin1String("SetTime")) {
        const QVariantList arguments = message.arguments();
        setTimeCalls.append({arguments.value(0).toLongLong(), arguments.value(1).toBool(),
            arguments.value(2).toBool(), message.isInteractiveAuthorizationAllowed()});
        answerSetTime(message, connection);
        return true;
    }
    return false;
}

void FakeTimedated::answerSetTime(const QDBusMessage &message, const QDBusConnection &connection)
{
    message.setDelayedReply(true);
    if (neverAnswer)
        return;
    const QDBusMessage reply
        = errorName.isEmpty() ? message.createReply() : message.createErrorReply(errorName, errorMessage);
    QTimer::singleShot(answerAfterMs, this, [reply, connection] { QDBusConnection(connection).send(reply); });
}
