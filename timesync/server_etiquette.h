#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

// What each time server asked of this program, shared by every exchange, whoever starts it (the main
// window, the monitor, the automatic sync, a check): NIST refuses clients that query more than once
// every 4 seconds, a kiss-o'-death RATE asks for half as many queries, and DENY or RSTR for none at
// all. The program's own record also keeps, in the user's settings (group "etiquette"), the kisses
// for a day and the time of the last query, so that the next run, a check from cron say, heeds them
// too. That time is kept on the machine's clock that never jumps, with the boot it counts from: a
// wall clock set years off cannot make a server wait for ever, and a record of an earlier boot says
// nothing of this one.
class ServerEtiquette
{
public:
    static constexpr int MinimumSpacingMs = 4000;
    // RATE doubles the spacing up to this: about 17 minutes, beyond which a sync would never end.
    static constexpr int LongestSpacingMs = 1024 * 1000;
    // How long a kiss-o'-death is heeded across runs.
    static constexpr qint64 RefusalLastsSecs = 24 * 3600;
    // How long an exchange waits for its turn at most; a turn further off is not waited for, and the
    // operator is told when to try again, rather than leaving a check from cron hanging for minutes.
    static constexpr int LongestWaitMs = 8000;

    // Milliseconds of the machine's clock that never jumps and that every process of one boot reads
    // alike; the real one unless a test hands in its own.
    using Clock = std::function<qint64()>;
    // `remembers`: the kisses and the last queries are kept in the user's settings and read back
    // from them. `bootId` names the boot `clock` counts from; the machine's own by default.
    explicit ServerEtiquette(Clock clock = {}, bool remembers = false, QByteArray bootId = {});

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
    // The log line of an exchange that does not ask `server`, named `name` to the operator, because
    // its turn is `waitMs` away, more than LongestWaitMs: when it was asked, and when to try again.
    [[nodiscard]] QString notNowLine(const QString &server, const QString &name, qint64 waitMs) const;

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

    // When `server` was last asked, by this run or, from the settings, an earlier one of this boot.
    [[nodiscard]] std::optional<qint64> lastQueryMs(const QString &server) const;
    // The settings' record for `server`, and whether an entry of it is still in force.
    [[nodiscard]] static QString settingsKey(const QString &server, const char *entry);
    [[nodiscard]] static bool inForce(const QVariant &until);
    // The time of a query as the settings keep it: this boot's id and the clock's reading.
    [[nodiscard]] QString queryRecord(qint64 ms) const;
    [[nodiscard]] std::optional<qint64> queryFromRecord(const QVariant &record) const;
    // Writes entries of `server`'s record: every write to the settings goes through here.
    void keep(const QString &server, std::initializer_list<std::pair<const char *, QVariant>> entries) const;

    Clock clock_;
    QByteArray bootId_;
    bool remembers_ = false;
    int minimumSpacingMs_ = MinimumSpacingMs;
    QHash<QString, Server> servers_;
};

// The program's one record.
ServerEtiquette &serverEtiquette();
