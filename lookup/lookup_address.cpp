#include "lookup_address.h"

#include <QByteArray>
#include <QUrl>

namespace lookup {

namespace {

const QString QrzHost = QStringLiteral("www.qrz.com");
const QString HamCallHost = QStringLiteral("hamcall.net");
const QString UlsqHost = QStringLiteral("www.wm7d.net");

struct Engine
{
    const QString &caption;
    QString addressBeforeCallSign;
};

} // namespace

QString callSignForAddress(const QString &callSign)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(callSign));
}

QString lookupAddress(const QString &engineCaption, const QString &callSign)
{
    const Engine engines[] = {
        {Qrz, QStringLiteral("https://") + QrzHost + QStringLiteral("/detail/")},
        {HamCall, QStringLiteral("https://") + HamCallHost + QStringLiteral("/cgi-bin/do_hamcall?entry=")},
        {Ulsq, QStringLiteral("http://") + UlsqHost + QStringLiteral("/perl/ulsquery1.pl?callsign=")},
    };
    for (const Engine &engine : engines)
        if (engineCaption == engine.caption)
            return engine.addressBeforeCallSign + callSignForAddress(callSign);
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

QString dxSpotsAddress()
{
    return QStringLiteral("http://") + HamCallHost + QStringLiteral("/dxspots");
}

QString tropoForecastAddress()
{
    return QStringLiteral("http://www.dxinfocentre.com/tropo.html");
}

QString classifiedsAddress()
{
    return QStringLiteral("http://swap.qth.com/");
}

QString emailAddress()
{
    return QStringLiteral("sparvane@sparvane.org");
}

QString beaconProjectAddress()
{
    return QStringLiteral("http://www.ncdxf.org/beacons.html");
}

} // namespace lookup
