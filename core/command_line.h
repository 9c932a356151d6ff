#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the sparvane command line asks for, in the usual GNU form. The window system's own options
// (-platform, -style, ...) are taken out by the Qt application object before these arguments are read.
struct CommandLine
{
    enum class Action {
        Run, // start the program
        Help, // --help
        Version, // --version
        CheckData, // --check-data: find the data files, say where they are, and exit
        CheckClock, // --check-clock: measure the clock against a time server, set nothing, and exit
        Usage, // a mistake: a short usage message, exit status 2
    };
    Action action = Action::Run;
    QString mistake; // for Usage: what was wrong, as GNU tools word it

    // For CheckClock.
    QString server = QStringLiteral("time.nist.gov");
    quint16 port = 123;
    int samples = 4;
    double toleranceMs = 100;
    bool json = false;
};

// True when the raw arguments ask for --check-clock, which runs without any window system.
[[nodiscard]] bool asksForClockCheck(int argc, const char *const *argv);

// Reads the arguments that follow the program's name.
[[nodiscard]] CommandLine parseCommandLine(const QStringList &arguments);

// The window-system platform to use when the arguments ask for a run that shows no window (--help,
// --version, --check-data, an unknown long option), so that it works without a display; empty for an
// ordinary run. Read before the Qt application object exists, from the raw arguments.
[[nodiscard]] QByteArray windowlessPlatform(int argc, const char *const *argv);

// The texts the program prints: --help, --version, and the two lines after a mistake.
[[nodiscard]] QString helpText();
// Both programs, sparvane and Locatron, answer --version and a mistake with these, under their names.
[[nodiscard]] QString versionText(const QString &program = QStringLiteral("sparvane"));
[[nodiscard]] QString usageText(const QString &mistake, const QString &program = QStringLiteral("sparvane"));

// Exit statuses: a failed --check-data or a clock outside the tolerance, a command-line mistake,
// a clock check that got no usable reply, and one that could not tell.
inline constexpr int CheckFailedStatus = 1;
inline constexpr int UsageStatus = 2;
inline constexpr int NoReplyStatus = 3;
// A clock check whose own error bound leaves open whether the clock is within the tolerance.
inline constexpr int UndeterminedStatus = 4;
