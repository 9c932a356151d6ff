// The program as an operator leaves it running: the main window, and the beacon monitor following
// 14.100 MHz, against the real clock. Measures, over a window of time:
//   - how long after each wall-clock second txtUTCTime shows the new time (text set, and painted);
//   - how long after each ten-second slot starts the new beacon's label turns green (and is painted);
// and afterwards, when asked, synchronises the clock against a server of its own on 127.0.0.1 (the
// clock setter only records) and measures the CPU used during the monitor's 3-second hold.
// Run: live_probe <settle s> <measure s> [--hold | --clock-only | --map-home | --plain-map]
// (--clock-only: the main window alone, without the beacon monitor; --map-home: the monitor with a
// home set in Locatron's settings, so its map draws the path to each beacon; --plain-map: the map
// as before the sun and the path, its overlay hidden and not recomputed, no home)
// Prints "RESULT <key> <ms>" lines and "SAMPLES <key> <ms>..." lines.
#include "bench_support.h"
#include "rfc868_server.h"

#include "beacon_monitor_form.h"
#include "clock_box.h"
#include "forms.h"
#include "main_window.h"
#include "program.h"
#include "propagation_map.h"
#include "recording_host_services.h"
#include "sync_session.h"
#include "time_sync_client.h"
#include "wall_clock_timer.h"
#include "window_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

constexpr qint64 Second = 1'000'000'000;
constexpr qint64 Slot = 10 * Second;
const QColor Green(0x00, 0xFF, 0x00);

// Delays in ms, by what was measured; only taken while recording is on.
struct Samples
{
    bool recording = false;
    std::map<std::string, std::vector<double>> delays;

    void note(const std::string &key, qint64 period)
    {
        if (!recording)
            return;
        const qint64 late = bench::realtimeNs() % period;
        delays[key].push_back(double(late) / 1e6);
    }
};

// Notes when the UTC box is painted after its text changed, and when a beacon label turns green
// and when it is painted so.
class Watcher : public QObject
{
public:
    Watcher(Samples &samples, ClockBox *utc, const QList<QLabel *> &beacons)
        : samples_(samples)
    {
        utc->installEventFilter(this);
        utc_ = utc;
        connect(utc, &ClockBox::textChanged, this, [this] {
            samples_.note("clock_set", Second);
            utcPending_ = true;
        });
        for (QLabel *label : beacons)
            label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == utc_) {
            if (event->type() == QEvent::Paint && utcPending_) {
                utcPending_ = false;
                samples_.note("clock_painted", Second);
            }
            return false;
        }
        auto *label = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::PaletteChange) {
            // A label turns green once a slot; within its slot the monitor may repaint it green again.
            const bool green = label->palette().color(QPalette::Window) == Green;
            const qint64 slot = bench::realtimeNs() / Slot;
            if (green && markedSlot_.value(label, -1) != slot) {
                markedSlot_.insert(label, slot);
                samples_.note("beacon_set", Slot);
                paintPending_.insert(label);
            }
        } else if (event->type() == QEvent::Paint && paintPending_.remove(label)) {
            samples_.note("beacon_painted", Slot);
        }
        return false;
    }

private:
    Samples &samples_;
    ClockBox *utc_ = nullptr;
    bool utcPending_ = false;
    QHash<QLabel *, qint64> markedSlot_;
    QSet<QLabel *> paintPending_;
};

void printSamples(const Samples &samples)
{
    for (const auto &[key, values] : samples.delays) {
        std::printf("SAMPLES %s", key.c_str());
        for (double ms : values)
            std::printf(" %.3f", ms);
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    prepareDisplayConnection();
    QApplication app(argc, argv);
    const int settleSeconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int measureSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const bool hold = argc > 3 && qstrcmp(argv[3], "--hold") == 0;
    const bool clockOnly = argc > 3 && qstrcmp(argv[3], "--clock-only") == 0;
    const bool mapHome = argc > 3 && qstrcmp(argv[3], "--map-home") == 0;
    const bool plainMap = argc > 3 && qstrcmp(argv[3], "--plain-map") == 0;
    // Settings of its own, so that the operator's home (or its absence) does not change the figures.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    if (mapHome)
        QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron"))
            .setValue(QStringLiteral("home"), QStringLiteral("FN31pr"));

    // The program's own folder holds the schedule files; the clock setter only records.
    auto *host = new RecordingHostServices(QCoreApplication::applicationDirPath());
    host->onMainWindowState = applyMainWindowState;
    setHost(std::unique_ptr<HostServices>(host));
    MainWindow *main = startProgram(app);
    BeaconMonitor *monitor = nullptr;
    if (!clockOnly) {
        monitor = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
        control<QPushButton>(monitor, "Command2")->click();
        if (plainMap) {
            auto *map = monitor->findChild<PropagationMap *>();
            map->minuteTimer()->stop();
            map->pathLabel()->hide();
            map->hide();
        }
    }

    Samples samples;
    Watcher watcher(samples, control<ClockBox>(main, "txtUTCTime"),
        monitor ? monitor->beaconLabels() : QList<QLabel *> {});
    qint64 cpuAtStart = 0;
    QTimer::singleShot(settleSeconds * 1000, &app, [&] {
        samples.recording = true;
        cpuAtStart = bench::processCpuNs();
        std::printf("MEASURING\n");
        std::fflush(stdout);
    });

    bench::Rfc868Server server;
    server.listen(QHostAddress::LocalHost);
    qint64 holdCpu = 0, holdStart = 0;
    QTimer::singleShot((settleSeconds + measureSeconds) * 1000, &app, [&] {
        samples.recording = false;
        bench::result("tracking_cpu_ms", double(bench::processCpuNs() - cpuAtStart) / 1e6);
        std::printf("MEASURED\n");
        std::fflush(stdout);
        if (!hold || !monitor) {
            QCoreApplication::quit();
            return;
        }
        // The hold starts when the success line is logged and ends when the monitor clears the log.
        QObject::connect(syncSession().timeClient(), &TimeSyncClient::successLogged, &app, [&] {
            holdCpu = bench::processCpuNs();
            holdStart = bench::monotonicNs();
        });
        const auto holdEnded = [&] {
            if (holdStart == 0 || control<QListWidget>(main, "List1")->count() != 0)
                return;
            bench::result("hold_cpu_ms", double(bench::processCpuNs() - holdCpu) / 1e6);
            bench::result("hold_ms", double(bench::monotonicNs() - holdStart) / 1e6);
            holdStart = 0;
            QCoreApplication::quit();
        };
        QObject::connect(
            control<QListWidget>(main, "List1")->model(), &QAbstractItemModel::rowsRemoved, &app, holdEnded);
        QObject::connect(
            control<QListWidget>(main, "List1")->model(), &QAbstractItemModel::modelReset, &app, holdEnded);
        syncSession().timeClient()->setServerPort(server.serverPort());
        control<QComboBox>(main, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        control<QPushButton>(monitor, "Command3")->click();
        QTimer::singleShot(20'000, &app, &QCoreApplication::quit); // never hangs
    });

    QApplication::exec();
    printSamples(samples);
    // With --hold the exchange must have reached the (recording) clock setter.
    // (Closing the monitor at the end restores the main window, so the setter's call need not be last.)
    const bool setterAsked = std::any_of(host->calls.cbegin(), host->calls.cend(),
        [](const QString &call) { return call.startsWith(QStringLiteral("settime")); });
    std::_Exit(hold && !setterAsked ? 1 : 0);
}
