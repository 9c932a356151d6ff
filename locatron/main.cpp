/*
 * Starts Locatron: the arguments after the program's name go to runCommandLine first, and only
 * when it gives no status does the application start and show the window.
 */
#include "design_fonts.h"
#include "locatron_command_line.h"
#include "locatron_window.h"
#include "qt_host_services.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The command line is read before any window machinery starts, so scripts never need a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    {
        // The streams live in their own block, so they are flushed when it ends, before either
        // path continues.
        QTextStream out(stdout), err(stderr);
        if (const std::optional<int> status = runCommandLine(arguments, out, err))
            return *status;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Locatron"));
    QApplication::setOrganizationName(QStringLiteral("Sparvane"));
    useQtHostServicesByDefault();
    registerBundledFonts();
    LocatronWindow window;
    window.show();
    return QApplication::exec();
}
