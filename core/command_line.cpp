#include "command_line.h"

#include <cstring>

namespace {

const QString ProgramName = QStringLiteral("sparvane");

// Qt's own options, which it also takes with two dashes ("--style=Fusion").
bool isQtOption(const char *argument)
{
    static const QByteArrayList names {"platform", "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon", "qwindowtitle", "reverse", "session", "style", "stylesheet",
        "widgetcount", "display", "geometry", "title", "name", "visual", "ncols", "cmap", "dograb", "nograb",
        "qmljsdebugger", "testability"};
    QByteArray name(argument);
    name = name.mid(name.startsWith("--") ? 2 : 1);
    return names.contains(name.split('=').constFirst());
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        CommandLine::Action asked = CommandLine::Action::Usage;
        if (!optionsEnded && argument == QLatin1String("--help"))
            asked = CommandLine::Action::Help;
        else if (!optionsEnded && argument == QLatin1String("--version"))
            asked = CommandLine::Action::Version;
        else if (!optionsEnded && argument == QLatin1String("--check-data"))
            asked = CommandLine::Action::CheckData;
        if (asked == CommandLine::Action::Usage) {
            const bool option = !optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
            return {CommandLine::Action::Usage,
                (option ? QStringLiteral("unrecognized option '%1'") : QStringLiteral("extra operand '%1'"))
                    .arg(argument)};
        }
        // As GNU tools do, --help wins over everything else, then --version.
        if (line.action == CommandLine::Action::Run || asked < line.action)
            line.action = asked;
    }
    return line;
}

QByteArray windowlessPlatform(int argc, const char *const *argv)
{
    QByteArray platform;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        // A long option of nobody's is a mistake, answered in text like --help.
        const bool mistake = std::strncmp(argv[i], "--", 2) == 0 && std::strcmp(argv[i], "--check-data") != 0
            && !isQtOption(argv[i]);
        if (mistake || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
            return QByteArrayLiteral("minimal");
        if (std::strcmp(argv[i], "--check-data") == 0)
            platform = QByteArrayLiteral("offscreen");
    }
    return platform;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: %1 [OPTION]...\n"
        "A desktop clock and toolbox for amateur-radio operators: local and UTC time, setting\n"
        "the PC clock from a time server (RFC 868), the NCDXF/IARU beacon monitor, a log book\n"
        "and call-sign lookups.\n"
        "\n"
        "      --check-data  find the beacon schedules and open the log book without showing\n"
        "                      a window, print where they are, and exit\n"
        "      --help        display this help and exit\n"
        "      --version     output version information and exit\n"
        "\n"
        "The window system's options, such as -platform NAME and -style NAME, are accepted too.\n"
        "\n"
        "The log book, contacts.mdb, is kept beside the program when it runs from its build\n"
        "folder or from a folder of its own that it can write; an installed program keeps it in\n"
        "the user's data folder, usually ~/.local/share/Sparvane/Sparvane.\n"
        "\n"
        "Exit status is 0 if all went well, 1 if --check-data found a problem, and 2 for a\n"
        "mistake on the command line.\n")
        .arg(ProgramName);
}

QString versionText()
{
    return QStringLiteral("%1 (Sparvane) %2\n"
                          "This program is freeware. Please share it with your friends. Thanks.\n")
        .arg(ProgramName, QStringLiteral(SPARVANE_VERSION));
}

QString usageText(const QString &mistake)
{
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(ProgramName, mistake);
}
