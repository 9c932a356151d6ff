#include "command_line.h"
#include "data_check.h"
#include "program.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // A run that shows no window needs no display, unless a platform was chosen.
    const QByteArray platform = windowlessPlatform(argc, argv);
    if (!platform.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", platform);

    // QApplication takes out the window system's own options (-platform, -style, ...) first.
    QApplication app(argc, argv);
    const CommandLine line = parseCommandLine(QApplication::arguments().mid(1));
    QTextStream out(stdout);
    QTextStream errors(stderr);
    switch (line.action) {
    case CommandLine::Action::Help:
        out << helpText();
        return 0;
    case CommandLine::Action::Version:
        out << versionText();
        return 0;
    case CommandLine::Action::Usage:
        errors << usageText(line.mistake);
        return UsageStatus;
    case CommandLine::Action::CheckData:
        return checkData(out, errors);
    case CommandLine::Action::Run:
        break;
    }
    startProgram(app);
    return QApplication::exec();
}
