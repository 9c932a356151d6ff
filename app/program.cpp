#include "program.h"

#include "auxiliary_windows.h"
#include "beacon_monitor_form.h"
#include "design_fonts.h"
#include "log_book.h"
#include "main_window.h"
#include "qt_host_services.h"

#include <QApplication>

namespace {

constexpr char NoSharedImages[] = "QT_XCB_NO_MITSHM";
bool sharedImagesTurnedOff = false;

} // namespace

void prepareDisplayConnection()
{
    // Idle, the windows draw a few characters again each second. On X11, with images in shared
    // memory, Qt waits for the display server before it draws over what it sent last: a round trip,
    // two wake-ups, every second. Plain image requests are never answered, and a few characters
    // cost next to nothing to send. Whoever sets the variable decides.
    if (!qEnvironmentVariableIsSet(NoSharedImages)) {
        qputenv(NoSharedImages, "1");
        sharedImagesTurnedOff = true;
    }
}

void displayConnectionMade()
{
    if (sharedImagesTurnedOff)
        qunsetenv(NoSharedImages);
    sharedImagesTurnedOff = false;
}

MainWindow *startProgram(QApplication &app)
{
    displayConnectionMade();

    // Together they name the user's data folder of an installed program: ~/.local/share/Sparvane/Sparvane.
    QApplication::setOrganizationName(QStringLiteral("Sparvane"));
    QApplication::setApplicationName(QStringLiteral("Sparvane"));
    // The menu entry, so that a Wayland desktop shows the entry's icon on the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.sparvane.Sparvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    useQtHostServicesByDefault();
    registerBundledFonts();

    defineLogBookWindow();
    defineBeaconMonitor();
    defineAuxiliaryWindows();
    QObject::connect(&Forms::instance(), &Forms::allUnloaded, &app, &QCoreApplication::quit);

    // Logging off or shutting down closes the main window like any other close request.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] {
        if (FormWindow *main = Forms::instance().existing(MainWindow::Name))
            main->close();
    });

    return loadMainWindow();
}
