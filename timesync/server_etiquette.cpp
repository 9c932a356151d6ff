#include "server_etiquette.h"

#include "kernel_time.h"
#include "settings_writer.h"
#include "wall_clock.h"

#include <QUrl>

#include <algorithm>

namespace {

// The machine's clock that counts the time asleep too: a server waits for its spacing in real time,
// whether this machine slept through it or not.
qint64 machineMs()
{
    return machineBootTimeNs() / 1'000'000;
}

QString secondsText(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

} // namespace

ServerEtiquette::ServerEtiquette(Clock clock, bool remembers, QByteArray bootId)
    : clock_(clock ? std::move(clock) : Clock(machineMs))
    , bootId_(bootId.isEmpty() ? machineBootId() : std::move(bootId))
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

void ServerEtiquette::keep(
    const QString &server, std::initializer_list<std::pair<const char *, QVariant>> entries) const
{
    if (!remembers_)
        return;
    // Off the UI thread: a query is not held up by a file write.
    QList<settingsWriter::Change> changes;
    for (const auto &[entry, value] : entries)
        changes << settingsWriter::Change {settingsKey(server, entry), value};
    settingsWriter::write(changes);
}

QString ServerEtiquette::queryRecord(qint64 ms) const
{
    return QString::fromLatin1(bootId_) + QLatin1Char(' ') + QString::number(ms);
}

std::optional<qint64> ServerEtiquette::queryFromRecord(const QVariant &record) const
{
    // Without a name for the boot, a reading of an earlier one could pass for this one's.
    if (bootId_.isEmpty())
        return std::nullopt;
    const QStringList parts = record.toString().split(QLatin1Char(' '));
    if (parts.size() != 2 || parts.at(0).toLatin1() != bootId_)
        return std::nullopt;
    bool isNumber = false;
    const qint64 ms = parts.at(1).toLongLong(&isNumber);
    // A query that has not happened yet is nobody's record, and would make the server wait for ever.
    if (!isNumber || ms > clock_())
        return std::nullopt;
    return ms;
}

std::optional<qint64> ServerEtiquette::lastQueryMs(const QString &server) const
{
    std::optional<qint64> last = servers_.value(server).lastQueryMs;
    if (remembers_) {
        const std::optional<qint64> kept
            = queryFromRecord(settingsWriter::value(settingsKey(server, "lastQuery")));
        if (kept && (!last || *kept > *last))
            last = kept;
    }
    return last;
}

int ServerEtiquette::spacingMs(const QString &server) const
{
    int spacing = std::max(minimumSpacingMs_, servers_.value(server).spacingMs);
    if (remembers_) {
        if (inForce(settingsWriter::value(settingsKey(server, "slowUntil"))))
            spacing = std::max(spacing,
                std::min(LongestSpacingMs, settingsWriter::value(settingsKey(server, "spacingMs")).toInt()));
    }
    return spacing;
}

qint64 ServerEtiquette::waitMs(const QString &server) const
{
    const std::optional<qint64> last = lastQueryMs(server);
    if (!last)
        return 0;
    return std::max<qint64>(0, *last + spacingMs(server) - clock_());
}

void ServerEtiquette::queried(const QString &server)
{
    const qint64 now = clock_();
    servers_[server].lastQueryMs = now;
    keep(server, {{"lastQuery", queryRecord(now)}});
}

void ServerEtiquette::slowDown(const QString &server)
{
    const int spacing = std::min(LongestSpacingMs, 2 * spacingMs(server));
    servers_[server].spacingMs = spacing;
    keep(
        server, {{"spacingMs", spacing}, {"slowUntil", wallClock().now().toUTC().addSecs(RefusalLastsSecs)}});
}

void ServerEtiquette::refuse(const QString &server, const QString &why)
{
    Server &entry = servers_[server];
    entry.refusal = why;
    entry.refusedUntil = wallClock().now().toUTC().addSecs(RefusalLastsSecs);
    keep(server, {{"refusal", why}, {"refusedUntil", entry.refusedUntil}});
}

std::optional<ServerEtiquette::Refusal> ServerEtiquette::refusal(const QString &server) const
{
    const Server entry = servers_.value(server);
    if (!entry.refusal.isEmpty() && inForce(entry.refusedUntil))
        return Refusal {entry.refusal, entry.refusedUntil};
    if (remembers_) {
        const QVariant until = settingsWriter::value(settingsKey(server, "refusedUntil"));
        if (inForce(until))
            return Refusal {settingsWriter::value(settingsKey(server, "refusal")).toString(), until.toDateTime()};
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
        .arg(secondsText(waitMs), QString::number(spacingMs(server) / 1000.0, 'g', 4));
}

QString ServerEtiquette::notNowLine(const QString &server, const QString &name, qint64 waitMs) const
{
    const qint64 now = clock_();
    const qint64 agoMs = now - lastQueryMs(server).value_or(now);
    // The whole second at or after the turn, so that trying then is never too soon.
    QDateTime turn = wallClock().now().toUTC().addMSecs(waitMs);
    if (const int ms = turn.time().msec(); ms != 0)
        turn = turn.addMSecs(1000 - ms);
    return QStringLiteral(
        "   not asking %1 now: it was asked %2 s ago, and is asked at most once every %3 s; "
        "try again after %4 UTC")
        .arg(name, secondsText(agoMs), QString::number(spacingMs(server) / 1000.0, 'g', 4),
            turn.toString(QStringLiteral("HH:mm:ss")));
}
