#include "server_etiquette.h"

#include "user_settings.h"
#include "wall_clock.h"

#include <QUrl>

#include <algorithm>

ServerEtiquette::ServerEtiquette(Clock clock, bool remembers)
    : clock_(clock ? std::move(clock) : Clock(monotonicMs))
    , remembers_(remembers)
{
}

QString ServerEtiquette::settingsKey(const QString &server, const char *entry)
{
    return QStringLiteral("etiquette/") + QString::fromLatin1(QUrl::toPercentEncoding(server))
        + QLatin1Char('/') + QLatin1String(entry);
}

bool ServerEtiquette::inForce(const QVariant &until)
{
    const QDateTime at = until.toDateTime();
    return at.isValid() && wallClock().now().toUTC() < at;
}

int ServerEtiquette::spacingMs(const QString &server) const
{
    int spacing = std::max(minimumSpacingMs_, servers_.value(server).spacingMs);
    if (remembers_) {
        const QSettings settings = userSettings();
        if (inForce(settings.value(settingsKey(server, "slowUntil"))))
            spacing = std::max(spacing, std::min(LongestSpacingMs, settings.value(settingsKey(server, "spacingMs")).toInt()));
    }
    return spacing;
}

qint64 ServerEtiquette::waitMs(const QString &server) const
{
    const auto found = servers_.constFind(server);
    if (found == servers_.cend() || !found->lastQueryMs)
        return 0;
    return std::max<qint64>(0, *found->lastQueryMs + spacingMs(server) - clock_());
}

void ServerEtiquette::queried(const QString &server)
{
    servers_[server].lastQueryMs = clock_();
}

void ServerEtiquette::slowDown(const QString &server)
{
    const int spacing = std::min(LongestSpacingMs, 2 * spacingMs(server));
    servers_[server].spacingMs = spacing;
    if (remembers_) {
        QSettings settings = userSettings();
        settings.setValue(settingsKey(server, "spacingMs"), spacing);
        settings.setValue(
            settingsKey(server, "slowUntil"), wallClock().now().toUTC().addSecs(RefusalLastsSecs));
    }
}

void ServerEtiquette::refuse(const QString &server, const QString &why)
{
    Server &entry = servers_[server];
    entry.refusal = why;
    entry.refusedUntil = wallClock().now().toUTC().addSecs(RefusalLastsSecs);
    if (remembers_) {
        QSettings settings = userSettings();
        settings.setValue(settingsKey(server, "refusal"), why);
        settings.setValue(settingsKey(server, "refusedUntil"), entry.refusedUntil);
    }
}

std::optional<ServerEtiquette::Refusal> ServerEtiquette::refusal(const QString &server) const
{
    const Server entry = servers_.value(server);
    if (!entry.refusal.isEmpty() && inForce(entry.refusedUntil))
        return Refusal {entry.refusal, entry.refusedUntil};
    if (remembers_) {
        const QSettings settings = userSettings();
        const QVariant until = settings.value(settingsKey(server, "refusedUntil"));
        if (inForce(until))
            return Refusal {settings.value(settingsKey(server, "refusal")).toString(), until.toDateTime()};
    }
    return std::nullopt;
}

ServerEtiquette &serverEtiquette()
{
    static ServerEtiquette etiquette({}, true);
    return etiquette;
}

QString ServerEtiquette::waitLine(const QString &server, qint64 waitMs) const
{
    return QStringLiteral("   waiting %1 s: this server is asked at most once every %2 s")
        .arg(QString::number(double(waitMs) / 1000.0, 'f', 1),
            QString::number(spacingMs(server) / 1000.0, 'g', 4));
}
