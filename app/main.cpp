#include "clock_check.h"
#include "command_line.h"
#include "data_check.h"
#include "hear_command.h"
#include "host_services.h"
#include "main_window.h"
#include "program.h"
#include "single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>

namespace {

// The answers that are text alone; nothing for those that need the program's windows or data.
std::optional<int> answerInText(const CommandLine &line, QTextStream &out, QTextStream &errors)
{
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
    case CommandLine::Action::CheckClock:
        return ClockCheck::run(
            {line.server, line.port, line.samples, line.toleranceMs, line.json}, out, errors);
    case CommandLine::Action::CheckData:
    case CommandLine::Action::Run:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QTextStream out(stdout);
    QTextStream errors(stderr);
    // --check-clock runs on Qt Core alone: no display and no window system, so that a shell on a
    // server or a cron job can ask it.
    if (asksForClockCheck(argc, argv)) {
        QCoreApplication app(argc, argv);
        return answerInText(parseCommandLine(QCoreApplication::arguments().mid(1)), out, errors)
            .value_or(UsageStatus);
    }

    // --hear too: it reads a recording and opens neither a window nor a sound device.
    if (HearCommand::asked(argc, argv)) {
        QCoreApplication app(argc, argv);
        const auto request = HearCommand::parse(QCoreApplication::arguments().mid(1));
        if (const QString *mistake = std::get_if<QString>(&request)) {
            errors << usageText(*mistake);
            return UsageStatus;
        }
        return HearCommand::run(std::get<HearCommand::Request>(request), out, errors);
    }

    // A run that shows no window needs no display, unless a platform was chosen.
    const QByteArray platform = windowlessPlatform(argc, argv);
    if (!platform.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", platform);

    // QApplication takes out the window system's own options (-platform, -style, ...) first.
    prepareDisplayConnection();
    QApplication app(argc, argv);
    const CommandLine line = parseCommandLine(QApplication::arguments().mid(1));
    if (const std::optional<int> status = answerInText(line, out, errors))
        return *status;
    if (line.action == CommandLine::Action::CheckData)
        return checkData(out, errors);

    // A copy already running shows its window instead of a second clock starting.
    SingleInstance instance(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QDBusConnection::sessionBus());
    if (!instance.claim()) {
        int status = 0;
        instance.askFirstToShow([&](bool told) {
            if (!told) {
                errors << "sparvane: another copy is running but did not answer\n";
                status = 1;
            }
            // Queued: a socket may give up before the event loop runs.
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        return status;
    }
    MainWindow *main = startProgram(app);
    QObject::connect(&instance, &SingleInstance::showAsked, main, [main] {
        host().setMainWindowState(HostServices::MainWindowState::Normal);
        main->show();
        main->raise();
        main->activateWindow();
    });
    return QApplication::exec();
}
