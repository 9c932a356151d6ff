#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Puts the process in the given time zone (a TZ value such as "Asia/Kathmandu") for the lifetime of
// the object, then back in the one it was in: for a test whose expected times are worked out for one
// zone, whatever zone the suite runs in.
class ZoneForNow
{
public:
    explicit ZoneForNow(const QByteArray &zone)
        : earlier_(qgetenv("TZ"))
        , hadOne_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForNow()
    {
        if (hadOne_)
            qputenv("TZ", earlier_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneForNow(const ZoneForNow &) = delete;
    ZoneForNow &operator=(const ZoneForNow &) = delete;

private:
    QByteArray earlier_;
    bool hadOne_;
};
