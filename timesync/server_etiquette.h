#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// What each time server asked of this program, shared by every exchange, whoever starts it (the main
// window, the monitor, the automatic sync, a check): NIST refuses clients that query more than once
// every 4 seconds, a kiss-o'-death RATE asks for half as many queries, and DENY or RSTR for none at
// all. The program's own record also keeps the kisses in the user's settings (group "etiquette") for
// a day, so that the next run, a check from cron say, heeds them too.
class ServerEtiquette
{
public:
    static constexpr int MinimumSpacingMs = 4000;
    // RATE doubles the spacing up to this: about 17 minutes, beyond which a sync would never end.
    static constexpr int LongestSpacingMs = 1024 * 1000;
    // How long a kiss-o'-death is heeded across runs.
    static constexpr qint64 RefusalLastsSecs = 24 * 3600;

    // Milliseconds of a clock that never jumps; the real one unless a test hands in its own.
    using Clock = std::function<qint64()>;
    // `remembers`: the kisses are kept in the user's settings and read back from them.
    explicit ServerEtiquette(Clock clock = {}, bool remembers = false);

    struct Refusal
    {
        QString why; // what the server said
        QDateTime until; // UTC
    };

    // How long the next query to `server` ("address:port") has to wait; 0 when it may go now.
    [[nodiscard]] qint64 waitMs(const QString &server) const;
    // A query to `server` has just gone out.
    void queried(const QString &server);
    // The spacing `server` asks for now.
    [[nodiscard]] int spacingMs(const QString &server) const;
    // A kiss-o'-death RATE: doubles the spacing.
    void slowDown(const QString &server);
    // A kiss-o'-death DENY or RSTR: no query to `server` again; `why` is what it said.
    void refuse(const QString &server, const QString &why);
    // Why `server` is not asked any more, and until when; nothing while it may be.
    [[nodiscard]] std::optional<Refusal> refusal(const QString &server) const;

    // The log line of a query that waits `waitMs` for its turn at `server`.
    [[nodiscard]] QString waitLine(const QString &server, qint64 waitMs) const;

    // The spacing no server asks less than (tests that run exchanges of many queries shorten it).
    void setMinimumSpacingMs(int ms) { minimumSpacingMs_ = ms; }
    // Forgets every server, as at the program's start.
    void forget() { servers_.clear(); }

private:
    struct Server
    {
        std::optional<qint64> lastQueryMs;
        int spacingMs = 0; // beyond the minimum, after RATE
        QString refusal;
        QDateTime refusedUntil;
    };

    // The settings' record for `server`, and whether an entry of it is still in force.
    [[nodiscard]] static QString settingsKey(const QString &server, const char *entry);
    [[nodiscard]] static bool inForce(const QVariant &until);

    Clock clock_;
    bool remembers_ = false;
    int minimumSpacingMs_ = MinimumSpacingMs;
    QHash<QString, Server> servers_;
};

// The program's one record.
ServerEtiquette &serverEtiquette();
