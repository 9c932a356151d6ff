/*
 * Turns the program's arguments into one CommandLine action and writes the help, version and usage
 * texts. parseCommandLine sends any argument list holding --check-clock, but neither --help nor
 * --version, to parseClockCheck; otherwise it picks one action from --help, --version and
 * --check-data. asksForClockCheck and windowlessPlatform read the raw argv as main receives it,
 * and both stop looking at the first "--". windowlessPlatform answers "minimal" for help, version
 * or an unknown long option, "offscreen" for --check-data, and an empty value otherwise.
 */
#include "command_line.h"

#include "server_address.h"

#include <cmath>
#include <cstring>

namespace {

const QString ProgramName = QStringLiteral("sparvane");

// Qt's own options, which it also takes with two dashes ("--style=Fusion").
bool isQtOption(const char *argument)
{
    // Built once, on the first call; names are kept without dashes and compared after the dashes
    // and any "=value" are cut off.
    static const QByteArrayList names {"platform", "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon", "qwindowtitle", "reverse", "session", "style", "stylesheet",
        "widgetcount", "display", "geometry", "title", "name", "visual", "ncols", "cmap", "dograb", "nograb",
        "qmljsdebugger", "testability"};
    QByteArray name(argument);
    // One or two leading dashes go: "-style" gives "style", and "--style=Fusion" gives
    // "style=Fusion", which the split below cuts to "style". A lone "-" leaves an empty name,
    // which matches nothing.
    name = name.mid(name.startsWith("--") ? 2 : 1);
    return names.contains(name.split('=').constFirst());
}

// SERVER[:PORT], with an IPv6 address in brackets when a port follows ("[::1]:123").
bool readServer(const QString &text, CommandLine &line)
{
    const std::optional<ServerAddress> address = parseServerAddress(text);
    if (!address)
        return false;
    line.server = address->host;
    // Without a port in the text, the port already in the CommandLine is kept.
    line.port = address->port.value_or(line.port);
    return true;
}

// The arguments after --check-clock.
CommandLine parseClockCheck(const QStringList &arguments)
{
    CommandLine line;
    line.action = CommandLine::Action::CheckClock;
    // A mistake throws away everything parsed so far and leaves only the Usage action and its
    // message.
    const auto mistake = [](const QString &text) { return CommandLine {CommandLine::Action::Usage, text}; };
    bool serverGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--json")) {
            line.json = true;
        } else if (argument == QLatin1String("--samples") || argument == QLatin1String("--tolerance")) {
            // The value is always the next argument, consumed here by ++i, even if it looks like
            // an option: "--samples --json" fails as an invalid number.
            if (i + 1 >= arguments.size())
                return mistake(QStringLiteral("option '%1' requires an argument").arg(argument));
            const QString value = arguments.at(++i);
            bool ok = false;
            if (argument == QLatin1String("--samples")) {
                line.samples = value.toInt(&ok);
                // Accepts only 1 to 64 samples, so "0" and "65" are both refused.
                if (!ok || line.samples < 1 || line.samples > 64)
                    return mistake(QStringLiteral("invalid number of samples '%1' (1 to 64)").arg(value));
            } else {
                line.toleranceMs = value.toDouble(&ok);
                // "nan" fails both comparisons but is caught by isfinite, as is "inf"; a negative
                // tolerance is refused, and 0 is allowed.
                if (!ok || line.toleranceMs < 0 || !std::isfinite(line.toleranceMs))
                    return mistake(
                        QStringLiteral("invalid tolerance '%1' (milliseconds, 0 or more)").arg(value));
            }
        } else if (argument == QLatin1String("--check-clock")) {
            // --check-clock itself is still in the list and is skipped wherever it stands.
            continue;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // Every other dash argument is refused here, a lone "-" and "--" included.
            return mistake(QStringLiteral("unrecognized option '%1'").arg(argument));
        } else if (serverGiven) {
            return mistake(QStringLiteral("extra operand '%1'").arg(argument));
        } else {
            // Only the first operand is taken as the server; without one, the CommandLine's
            // default server and port stay.
            serverGiven = true;
            if (!readServer(argument, line))
                return mistake(QStringLiteral("invalid server '%1' (SERVER or SERVER:PORT)").arg(argument));
        }
    }
    return line;
}

} // namespace

bool asksForClockCheck(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        // After "--", a later --check-clock is an operand, not a request.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--check-clock") == 0)
            return true;
    }
    return false;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    // --help still wins, as with every other option.
    if (arguments.contains(QLatin1String("--check-clock")) && !arguments.contains(QLatin1String("--help"))
        && !arguments.contains(QLatin1String("--version"))) {
        // One action at a time: which of the two was meant is the operator's to say.
        if (arguments.contains(QLatin1String("--check-data")))
            return {CommandLine::Action::Usage,
                QStringLiteral("options '--check-data' and '--check-clock' cannot be used together")};
        return parseClockCheck(arguments);
    }
    CommandLine line;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // Only the first "--" ends the options; any later one is an operand and so an extra
        // operand.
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
            // A lone "-" and anything after "--" count as operands, not options.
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
        // Returns at the first such argument, so "--check-data --help" still gets "minimal" even
        // though --check-data came first.
        if (mistake || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
            return QByteArrayLiteral("minimal");
        if (std::strcmp(argv[i], "--check-data") == 0)
            platform = QByteArrayLiteral("offscreen");
    }
    return platform;
}

QString helpText()
{
    // %1 becomes ProgramName; the exit codes listed here are for the callers to honour, since none
    // of this file's code returns them.
    return QStringLiteral(
        "Usage: %1 [OPTION]...\n"
        "A desktop clock and toolbox for amateur-radio operators: local and UTC time, setting\n"
        "the PC clock from a time server (RFC 868, or NTP with \"Precise (NTP)\"), checking it\n"
        "against an NTP server without setting it (--check-clock), the NCDXF/IARU beacon\n"
        "monitor, a log book and call-sign lookups.\n"
        "\n"
        "      --check-clock [SERVER[:PORT]] [--samples N] [--tolerance MS] [--json]\n"
        "                    measure how far this PC's clock is off against an NTP server\n"
        "                      (default time.nist.gov, port 123) and exit, without setting\n"
        "                      it and without a window system: N queries at least 4 s apart\n"
        "                      (default 4), the one with the shortest round trip gives the\n"
        "                      offset; then whether the system keeps its own time, and the\n"
        "                      verdict against the tolerance (default 100 ms), counting the\n"
        "                      measurement's own error bound; --json prints one JSON object\n"
        "                      instead\n"
        "      --hear FILE --start UTC --band BAND [--pitch HZ] [--reverse] [--json]\n"
        "                    measure the NCDXF/IARU beacons in a WAV or FLAC recording of a\n"
        "                      receiver in CW and exit: UTC is the time of the file's first\n"
        "                      sample (2026-12-21T21:00:00.000Z), BAND a beacon frequency in\n"
        "                      MHz (14.100 ... 28.200) or a band (20m ... 10m), HZ the CW\n"
        "                      pitch (default 700); --reverse for CW reverse; one line per\n"
        "                      whole ten-second slot, or one JSON array with --json\n"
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
        "Exit status is 0 if all went well, 1 if --check-data found a problem, --check-clock\n"
        "found the clock outside the tolerance or --hear could not read a whole slot from its\n"
        "file, 2 for a mistake on the command line, 3 if --check-clock got no usable reply, and\n"
        "4 if its measurement was too uncertain to tell (the offset's error bound, half the\n"
        "round trip plus the server's root distance, spans the tolerance).\n")
        .arg(ProgramName);
}

QString versionText(const QString &program)
{
    // %1 is the program name the caller passes, %2 the SPARVANE_VERSION macro, which must be
    // defined at build time.
    return QStringLiteral("%1 (Sparvane) %2\n"
                          "This program is freeware. Please share it with your friends. Thanks.\n")
        .arg(program, QStringLiteral(SPARVANE_VERSION));
}

QString usageText(const QString &mistake, const QString &program)
{
    // %1 appears twice, so the program name both prefixes the mistake and appears in the --help
    // hint.
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, mistake);
}
