#include "server_etiquette.h"

#include "wall_clock.h"

#include <algorithm>

ServerEtiquette::ServerEtiquette(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(monotonicMs))
{
}

int ServerEtiquette::spacingMs(const QString &server) const
{
    return std::max(minimumSpacingMs_, servers_.value(server).spacingMs);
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
    Server &entry = servers_[server];
    entry.spacingMs = std::min(LongestSpacingMs, 2 * spacingMs(server));
}

void ServerEtiquette::refuse(const QString &server, const QString &why)
{
    servers_[server].refusal = why;
}

std::optional<QString> ServerEtiquette::refusal(const QString &server) const
{
    const QString why = servers_.value(server).refusal;
    if (why.isEmpty())
        return std::nullopt;
    return why;
}

ServerEtiquette &serverEtiquette()
{
    static ServerEtiquette etiquette;
    return etiquette;
}
