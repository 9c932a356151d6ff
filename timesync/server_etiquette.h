#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// What each time server asked of this program, kept for as long as it runs and shared by every
// exchange, whoever starts it (the main window, the monitor, the automatic sync, a check): NIST
// refuses clients that query more than once every 4 seconds, a kiss-o'-death RATE asks for half as
// many queries, and DENY or RSTR for none at all.
class ServerEtiquette
{
public:
    static constexpr int MinimumSpacingMs = 4000;
    // RATE doubles the spacing up to this: about 17 minutes, beyond which a sync would never end.
    static constexpr int LongestSpacingMs = 1024 * 1000;

    // Milliseconds of a clock that never jumps; the real one unless a test hands in its own.
    using Clock = std::function<qint64()>;
    explicit ServerEtiquette(Clock clock = {});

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
    // Why `server` is not asked any more; nothing while it may be.
    [[nodiscard]] std::optional<QString> refusal(const QString &server) const;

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
    };

    Clock clock_;
    int minimumSpacingMs_ = MinimumSpacingMs;
    QHash<QString, Server> servers_;
};

// The program's one record.
ServerEtiquette &serverEtiquette();
