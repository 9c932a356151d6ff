#pragma once

#include <QString>
#include <QStringList>

// What the sparvane command line asks for, in the usual GNU form. The window system's own options
// (-platform, -style, ...) are taken out by the Qt application object before these arguments are read.
struct CommandLine
{
    enum class Action {
        Run, // start the program
        Help, // --help
        Version, // --version
        CheckData, // --check-data: find the data files, say where they are, and exit
        Usage, // a mistake: a short usage message, exit status 2
    };
    Action action = Action::Run;
    QString mistake; // for Usage: what was wrong, as GNU tools word it
};

// Reads the arguments that follow the program's name.
[[nodiscard]] CommandLine parseCommandLine(const QStringList &arguments);

// The window-system platform to use when the arguments ask for a run that shows no window (--help,
// --version, --check-data, an unknown long option), so that it works without a display; empty for an
// ordinary run. Read before the Qt application object exists, from the raw arguments.
[[nodiscard]] QByteArray windowlessPlatform(int argc, const char *const *argv);

// The texts the program prints: --help, --version, and the two lines after a mistake.
[[nodiscard]] QString helpText();
[[nodiscard]] QString versionText();
[[nodiscard]] QString usageText(const QString &mistake);

// Exit statuses: a failed --check-data, and a command-line mistake.
inline constexpr int CheckFailedStatus = 1;
inline constexpr int UsageStatus = 2;
