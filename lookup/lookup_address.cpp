#include "lookup_address.h"

// Placeholder values until the lookup work lands.
namespace lookup {
QString lookupAddress(const QString &engineCaption, const QString &callSign)
{
    if (engineCaption == Qrz)
        return QStringLiteral("http://www.qrz.com/detail/") + callSign;
    if (engineCaption == HamCall)
        return QStringLiteral("http://hamcall.net/cgi-bin/do_hamcall?entry=") + callSign;
    return {};
}
QString nextEngine(const QString &engineCaption)
{
    if (engineCaption == HamCall)
        return Qrz;
    if (engineCaption == Qrz)
        return HamCall;
    return engineCaption;
}
QString dxSpotsAddress() { return QStringLiteral("http://hamcall.net/dxspots"); }
QString tropoForecastAddress() { return QStringLiteral("http://www.dxinfocentre.com/tropo.html"); }
QString classifiedsAddress() { return QStringLiteral("http://swap.qth.com/"); }
QString emailAddress() { return QStringLiteral("sparvane@example.org"); }
QString beaconProjectAddress() { return QStringLiteral("http://www.ncdxf.org/beacons.html"); }
QString gridUtilityFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\Locatron.exe");
#else
    return QStringLiteral("\\Locatron");
#endif
}
} // namespace lookup
