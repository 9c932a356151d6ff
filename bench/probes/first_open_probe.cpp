// Starts the program, waits for the main window's first frame, then opens one window the way the
// operator does and reports how long it took until that window's first frame was painted: the moment
// whatever the window puts off until it is first wanted is paid.
// Run: first_open_probe monitor | logbook | sync
//   monitor: "Beacon Monitor" (Command9); logbook: the Log Book (Command11); sync: the sync panel
//   (the clock icon, Image3), which widens the main window.
// Prints "RESULT first_open_<which>_ms <ms>" and ends at once. Data files and settings go to a
// scratch folder, never beside the real program; the clock setter only records.
#include "bench_support.h"

#include "clickable_label.h"
#include "forms.h"
#include "main_window.h"
#include "program.h"
#include "recording_host_services.h"
#include "window_controls.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Sees the main window's first paint, opens the window asked for, and sees that one's first paint.
class FirstOpen : public QObject
{
public:
    FirstOpen(MainWindow *main, QByteArray which)
        : main_(main)
        , which_(std::move(which))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!mainPainted_ && widget->window() == main_) {
            mainPainted_ = true;
            // Queued: once the main window's whole frame is on screen.
            QMetaObject::invokeMethod(this, &FirstOpen::open, Qt::QueuedConnection);
        } else if (opened_ != 0 && !seen_ && isTarget(widget)) {
            seen_ = true;
            QMetaObject::invokeMethod(this, &FirstOpen::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // The sync panel lies in the main window; the other two are windows of their own.
    [[nodiscard]] bool isTarget(const QWidget *widget) const
    {
        if (which_ == "sync")
            return widget->objectName() == QLatin1String("Combo1") && widget->window() == main_;
        return widget->window() != main_;
    }

    void open()
    {
        opened_ = bench::monotonicNs();
        if (which_ == "monitor")
            control<QPushButton>(main_, "Command9")->click();
        else if (which_ == "logbook")
            control<QPushButton>(main_, "Command11")->click();
        else
            control<ClickableLabel>(main_, "Image3")->click();
    }

    void report()
    {
        const QByteArray key = "first_open_" + which_ + "_ms";
        bench::result(key.constData(), double(bench::monotonicNs() - opened_) / 1e6);
        std::_Exit(0);
    }

    MainWindow *main_;
    QByteArray which_;
    bool mainPainted_ = false;
    qint64 opened_ = 0;
    bool seen_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    prepareDisplayConnection();
    QApplication app(argc, argv);
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (which != "monitor" && which != "logbook" && which != "sync") {
        std::fprintf(stderr, "usage: first_open_probe monitor | logbook | sync\n");
        return 2;
    }
    QTemporaryDir scratch;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString &file : programFolder.entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(programFolder.filePath(file), QDir(scratch.path()).filePath(file));
    auto host = std::make_unique<RecordingHostServices>(scratch.path());
    host->onMainWindowState = applyMainWindowState;
    setHost(std::move(host));

    MainWindow *main = startProgram(app);
    FirstOpen firstOpen(main, which);
    QTimer::singleShot(20'000, &app, [] { std::_Exit(1); }); // never hangs
    return QApplication::exec();
}
