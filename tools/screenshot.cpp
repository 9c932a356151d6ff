// Writes a PNG of each window as the program draws it, for comparing with the layout.
// Run: QT_QPA_PLATFORM=offscreen screenshot <output folder>
#include "audio_settings_dialog.h"
#include "auxiliary_windows.h"
#include "beacon_table.h"
#include "beacon_monitor_form.h"
#include "clickable_label.h"
#include "clock_health.h"
#include "credits_window.h"
#include "design_fonts.h"
#include "fixed_clock.h"
#include "forms.h"
#include "hearing_history.h"
#include "live_listener.h"
#include "locatron_window.h"
#include "log_book.h"
#include "main_window.h"
#include "map_window.h"
#include "monitor_hearing.h"
#include "monitor_rig.h"
#include "propagation_window.h"
#include "recording_host_services.h"
#include "rig_control.h"
#include "rig_models.h"
#include "rig_settings.h"
#include "rig_settings_dialog.h"
#include "sync_log.h"
#include "sync_session.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"
#include "window_controls.h"

#include <QApplication>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

bool save(QWidget *window, const QDir &out, const QString &name)
{
    if (!window)
        return false;
    QCoreApplication::processEvents();
    return window->grab().save(out.filePath(name + QStringLiteral(".png")));
}

// The logs of synchronisations that set nothing, line for line as the clients write them: two that
// failed, and one whose server agrees with the clock.
QList<std::pair<QString, QStringList>> syncsThatSetNothing()
{
    const QStringList opening {QStringLiteral("target: 127.0.0.1"), QStringLiteral("opening connection")};
    return {
        {QStringLiteral("sync-refused"),
            opening
                + QStringList {QStringLiteral("   error received: Connection refused"),
                    QStringLiteral("   error received: 10061"), QStringLiteral("sockets closed"),
                    QStringLiteral(
                        "hint: this server may not offer the Time protocol; try \"Precise (NTP)\"")}},
        {QStringLiteral("sync-not-set"),
            opening
                + QStringList {QStringLiteral("   winsock connection made"),
                    QStringLiteral("      data received:     (4 bytes)"),
                    QStringLiteral("   closing connection"), QStringLiteral("   sockets closed"),
                    QStringLiteral("      calling SetSystemTime"),
                    QStringLiteral("      clock not set: the request to set the clock was not authorised"),
                    QStringLiteral("      the PC clock differs from the server by +372 s (whole seconds)"),
                    QStringLiteral("SetSystemTime failed. Clock not synchronized")}},
        {QStringLiteral("sync-agrees"),
            opening
                + QStringList {QStringLiteral("   winsock connection made"),
                    QStringLiteral("      data received:     (4 bytes)"),
                    QStringLiteral("   closing connection"), QStringLiteral("   sockets closed"),
                    syncLog::AgreesLine}},
    };
}

// The monitor with the rig on (Hamlib's dummy rig, in the program), following a beacon, and its rig
// settings.
bool saveRig(BeaconMonitor *monitor, const QDir &out, const QString &name)
{
    saveRigSettings({true, DummyRigModel, QString(), 9600});
    RigControl *rig = monitor->rig()->rig();
    rig->configure(loadRigSettings());
    QEventLoop answered;
    QObject::connect(rig, &RigControl::tuned, &answered, &QEventLoop::quit);
    QObject::connect(rig, &RigControl::failed, &answered, &QEventLoop::quit);
    QTimer::singleShot(5000, &answered, &QEventLoop::quit);
    monitor->rig()->follow(1);
    answered.exec();
    bool ok = save(monitor, out, name + QStringLiteral("-rig"));
    monitor->rig()->openSettings();
    auto *dialog = monitor->findChild<RigSettingsDialog *>();
    ok &= save(dialog, out, name + QStringLiteral("-rig-settings"));
    // The same with a rigctld address that lacks its port: the dialog says what to change.
    control<QComboBox>(dialog, "modelBox")
        ->setCurrentIndex(control<QComboBox>(dialog, "modelBox")->findData(NetworkRigModel));
    control<QLineEdit>(dialog, "portEdit")->setText(QStringLiteral("127.0.0.1"));
    dialog->accept();
    ok &= save(dialog, out, name + QStringLiteral("-rig-settings-refused"));
    return ok;
}

// The monitor listening on 20 m with a slot just heard, its audio settings (and refused), and the
// propagation window over a day of made-up history.
bool saveHearing(const QDir &out)
{
    Forms &forms = Forms::instance();
    const QDateTime moment(QDate(2026, 12, 21), QTime(21, 0, 17), Qt::UTC);
    setWallClock(std::make_unique<FixedClock>(moment));
    auto *monitor = qobject_cast<BeaconMonitor *>(forms.Load(BeaconMonitor::Name));
    if (!monitor)
        return false;
    monitor->show();
    control<QPushButton>(monitor, "Command2")->click();
    control<QCheckBox>(monitor, "listenCheck")->setChecked(true);
    // No sound server here: the slot is shown as if it had been heard.
    monitor->hearing()->listener()->stop();
    QCoreApplication::processEvents();
    SlotHearing slot;
    slot.slotStartUs = moment.toMSecsSinceEpoch() * 1000 - 7'000'000;
    slot.band = 0;
    slot.beacon = beaconAtSlot(0, 1);
    slot.analysis.callVerified = true;
    slot.analysis.delayMs = 42;
    for (int dash = 0; dash < 4; ++dash) {
        slot.analysis.dashes[static_cast<std::size_t>(dash)].heard = dash < 2;
        slot.analysis.dashes[static_cast<std::size_t>(dash)].snrDb = 18 - 10 * dash;
    }
    monitor->hearing()->showHearing(slot);
    bool ok = save(monitor, out, BeaconMonitor::Name + QStringLiteral("-listening"));

    monitor->hearing()->openSettings();
    auto *dialog = monitor->findChild<AudioSettingsDialog *>();
    ok &= save(dialog, out, BeaconMonitor::Name + QStringLiteral("-audio-settings"));
    control<QLineEdit>(dialog, "pitchEdit")->setText(QStringLiteral("7000"));
    dialog->accept();
    ok &= save(dialog, out, BeaconMonitor::Name + QStringLiteral("-audio-settings-refused"));
    dialog->reject();

    // A day on 20 m: 15 m open to the east in the morning, 20 m in the evening, fading in and out.
    {
        HearingHistory history(MonitorHearing::historyPath(), moment.toMSecsSinceEpoch());
        const qint64 endMs = moment.toMSecsSinceEpoch();
        for (qint64 at = endMs - 24LL * 3600'000; at < endMs; at += 10'000) {
            const int slotOfHour = int((at / 10'000) % 360);
            for (int band : {0, 2}) {
                HeardSlot kept;
                kept.slotStartMs = at - at % 10'000;
                kept.band = band;
                const int beacon = beaconAtSlot(band, slotOfHour);
                kept.call = beacons().at(beacon).callSign;
                const double hour = double((at / 1000) % 86400) / 3600;
                const double opening = band == 0 ? std::cos((hour - 20) / 24 * 2 * M_PI) : std::cos((hour - 8) / 24 * 2 * M_PI);
                const double snr = 35 * opening - 8 + (beacon % 5) * 3 - 6;
                kept.heard = snr > -18;
                kept.callVerified = kept.heard;
                for (int dash = 0; dash < 4; ++dash)
                    if (kept.heard && snr - 10 * dash > -18)
                        kept.snrDb[static_cast<std::size_t>(dash)] = snr - 10 * dash;
                history.record(kept);
            }
        }
        history.flush();
    }
    monitor->hearing()->openPropagation();
    ok &= save(monitor->hearing()->propagationWindow(), out, QStringLiteral("propagation"));
    forms.reset();
    setWallClock(nullptr);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sparvane"));
    registerBundledFonts();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(out.path());

    // Data files (the log book's store) go to a scratch folder, never beside the real program.
    QTemporaryDir scratch;
    auto host = std::make_unique<RecordingHostServices>(scratch.path());
    host->onMainWindowState = applyMainWindowState;
    setHost(std::move(host));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString &file : QDir(programFolder).entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(QDir(programFolder).filePath(file), QDir(scratch.path()).filePath(file));

    defineLogBookWindow();
    defineBeaconMonitor();
    defineAuxiliaryWindows();

    Forms &forms = Forms::instance();
    MainWindow *main = loadMainWindow();
    fire(main, "Timer1");
    bool ok = save(main, out, MainWindow::Name + QStringLiteral("-narrow"));
    // The clock icon's sign after a check that found the clock 250 ms behind (amber).
    syncSession().health()->checked(250'000'000, wallClock().now());
    ok &= save(main, out, MainWindow::Name + QStringLiteral("-checked"));
    emit control<ClickableLabel>(main, "Image3")->clicked();
    ok &= save(main, out, MainWindow::Name + QStringLiteral("-wide"));
    for (const QString &name : {CreditsWindow::Name, BeaconMonitor::Name, LogBookWindow::Name,
             MapWindow::TexasName, MapWindow::UsGridName}) {
        if (!forms.isDefined(name))
            continue;
        // The log book opens from the main window's button, which hands it the call sign.
        if (name == QStringLiteral("HL"))
            control<QPushButton>(main, "Command11")->click();
        FormWindow *form = forms.Load(name);
        if (form) {
            form->show();
            ok &= save(form, out, name);
        }
        // The monitor once more with a band chosen: its button turns green.
        if (auto *monitor = qobject_cast<BeaconMonitor *>(form)) {
            control<QPushButton>(monitor, "Command2")->click();
            ok &= save(monitor, out, name + QStringLiteral("-20m"));
            // After synchronisations that set nothing, as a server's refusal, a refused clock change
            // and a server that agrees log them; the main window's log shows the same lines.
            control<QLabel>(monitor, "Label5")->show();
            for (const auto &[shot, lines] : syncsThatSetNothing()) {
                syncSession().clearLog();
                for (const QString &line : lines) {
                    if (line.startsWith(syncLog::NotSetPrefix))
                        syncSession().addReason(line);
                    else
                        syncSession().addLine(line);
                }
                fire(monitor, "Timer3");
                ok &= save(monitor, out, name + QStringLiteral("-") + shot);
                ok &= save(main, out, MainWindow::Name + QStringLiteral("-wide-") + shot);
            }
            syncSession().clearLog();
            ok &= saveRig(monitor, out, name);
        }
    }
    forms.reset();

    // The monitor's map in northern winter and summer, with home set in Locatron and a beacon on
    // the air: the night side, the sun, home and the path, at a fixed moment.
    QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron"))
        .setValue(QStringLiteral("home"), QStringLiteral("JO65ha"));
    for (const auto &[moment, call, label] :
        {std::tuple {QDateTime(QDate(2026, 12, 21), QTime(21, 0), Qt::UTC), "VK6RBP", "winter"},
            std::tuple {QDateTime(QDate(2026, 6, 21), QTime(9, 0), Qt::UTC), "JA2IGY", "summer"}}) {
        auto clock = std::make_unique<FixedClock>(moment);
        FixedClock &fixed = *clock;
        setWallClock(std::move(clock));
        auto *monitor = qobject_cast<BeaconMonitor *>(forms.Load(BeaconMonitor::Name));
        if (!monitor)
            return 1;
        monitor->show();
        control<QPushButton>(monitor, "Command2")->click();
        // The schedule checks run through the band's three-minute cycle to the chosen beacon's
        // slot; then the clock goes back to the moment and stays still, and the beacon keeps its mark.
        control<WallClockTimer>(monitor, "Timer1")->stop();
        for (int second = 0; second < 180 && monitor->tracker().dueCall() != QLatin1String(call);
             second += 10) {
            fixed.set(moment.addSecs(second));
            fire(monitor, "Timer1");
        }
        fixed.set(moment);
        fire(monitor, "Timer2");
        ok &= save(monitor, out, BeaconMonitor::Name + QStringLiteral("-") + QLatin1String(label));
        forms.reset();
    }
    ok &= saveHearing(out);
    // A home in New England lies under the 4U1UN label: its mark shows above it.
    QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron"))
        .setValue(QStringLiteral("home"), QStringLiteral("FN31pr"));
    if (auto *monitor = qobject_cast<BeaconMonitor *>(forms.Load(BeaconMonitor::Name))) {
        monitor->show();
        ok &= save(monitor, out, BeaconMonitor::Name + QStringLiteral("-home-under-label"));
    }
    forms.reset();
    QSettings(QStringLiteral("Sparvane"), QStringLiteral("Locatron")).remove(QStringLiteral("home"));
    setWallClock(nullptr);

    // Locatron, a program of its own: a path from home, then a target with a typing slip.
    LocatronWindow locatron;
    locatron.show();
    control<QLineEdit>(&locatron, "homeEdit")->setText(QStringLiteral("FN31pr"));
    control<QLineEdit>(&locatron, "targetEdit")->setText(QStringLiteral("PM95vr"));
    ok &= save(&locatron, out, QStringLiteral("Locatron"));
    control<QLineEdit>(&locatron, "targetEdit")->setText(QStringLiteral("JO65hz"));
    ok &= save(&locatron, out, QStringLiteral("Locatron-error"));
    return ok ? 0 : 1;
}
