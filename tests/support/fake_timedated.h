#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>

// A stand-in for systemd-timedated on a private bus: answers the NTP and NTPSynchronized properties and SetTime as
// told, late if told (as when an authorisation prompt stays open), and writes down every SetTime
// call. Sets no clock.
class FakeTimedated : public QDBusVirtualObject
{
public:
    struct SetTimeCall
    {
        qint64 usecs = 0;
        bool relative = false;
        bool interactive = false;
        bool interactiveAuthorizationAllowed = false; // the message's own flag
    };

    // Registers the service and its object on `bus`; false when the name is taken.
    bool registerOn(QDBusConnection bus);

    bool networkTime = false; // the NTP property
    bool synchronised = false; // the NTPSynchronized property
    int answerAfterMs = 0;
    bool neverAnswer = false;
    QString errorName; // empty: SetTime succeeds
    QString errorMessage;

    QList<SetTimeCall> setTimeCalls;
    int propertyReads = 0;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void answerSetTime(const QDBusMessage &message, const QDBusConnection &connection);
};
