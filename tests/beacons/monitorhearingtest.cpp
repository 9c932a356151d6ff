/*
 * Tests listening in the beacon monitor: the on-air strip, the audio settings dialog and what it
 * saves, and the propagation window over a written hearing history. It also covers the rig's CW
 * filter while listening, announcement of heard slots, and one recording played through the test's
 * own sound server and measured. Most tests call open(), which builds a TestEnvironment at
 * 17:03:07 UTC and loads the monitor. Before the environment goes, cleanup stops the listener of
 * any window still held in monitor_. PulseServer and RigctldServer are started or left stopped to
 * show the working and failing paths. The end-to-end test listens with its own PulseCapture to
 * find when playback really starts, then shifts the monitor's clock so that moment equals the
 * recording's start.
 */
#include "audio_settings.h"
#include "audio_settings_dialog.h"
#include "beacon_monitor_form.h"
#include "beacon_recording.h"
#include "beacon_table.h"
#include "beacon_follow.h"
#include "hearing_history.h"
#include "hearing_text.h"
#include "propagation_window.h"
#include "live_listener.h"
#include "monitor_hearing.h"
#include "monitor_rig.h"
#include "pulse_capture.h"
#include "pulse_server.h"
#include "rig_control.h"
#include "rig_settings.h"
#include "rigctld_server.h"
#include "accessibility.h"
#include "test_environment.h"
#include "user_settings.h"
#include "window_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <atomic>
#include <cmath>

// Listening in the beacon monitor: the strip of the beacons on the air, the audio settings, and one
// slot heard end to end through a sound server of the test's own: a generated recording played into
// its null sink with paplay, heard from the sink's monitor by the window.
class MonitorHearingTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void stripNamesTheBeaconsOnTheAirAndTheNextSlot();
    void settingsRefuseWhatCannotBeUsedAndSaveNothing_data();
    void settingsRefuseWhatCannotBeUsedAndSaveNothing();
    void settingsAreKept();
    void noSoundServerIsSaidAndTheWindowKeepsRunning();
    void propagationWindowShowsTheHistoryAndExportsIt();
    void listeningFollowsTheBandAndSetsTheRigsPassband();
    void eachSlotIsToldOnce();
    void hearsASlotPlayedThroughTheSoundServer();

private:
    // Unlike the hostile-schedule test, it does not load the main window; the result is also kept
    // in monitor_ so cleanup can stop listening.
    BeaconMonitor *open();

    std::unique_ptr<TestEnvironment> env_;
    BeaconMonitor *monitor_ = nullptr;
};

namespace {

// In microseconds, the unit of SlotHearing and RecordingRecipe; HeardSlot rows use milliseconds,
// hence HourUs / 1000 below.
constexpr qint64 HourUs = 1'797'886'800'000'000; // 2026-12-21 21:00:00 UTC, a slot of 14.100's 4U1UN

AudioSettingsDialog *settingsDialog(BeaconMonitor *monitor)
{
    // Null until the dialog exists; findChild searches all descendants of the monitor by default.
    return monitor->findChild<AudioSettingsDialog *>();
}

} // namespace

void MonitorHearingTest::cleanup()
{
    // Only when a test kept a window open; the listener is stopped before the environment is
    // released.
    if (monitor_)
        monitor_->hearing()->listener()->stop();
    monitor_ = nullptr;
    env_.reset();
}

BeaconMonitor *MonitorHearingTest::open()
{
    // UTC, because slot numbers are reckoned from the clock's time of day and the strip's
    // expectations depend on them.
    env_ = std::make_unique<TestEnvironment>(QDateTime(QDate(2004, 7, 16), QTime(17, 3, 7), QTimeZone::utc()));
    defineBeaconMonitor();
    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    return monitor_;
}

void MonitorHearingTest::stripNamesTheBeaconsOnTheAirAndTheNextSlot()
{
    BeaconMonitor *monitor = open();
    auto *strip = control<QLabel>(monitor, "onAirStrip");
    QVERIFY(strip->isVisible());
    QVERIFY(strip->geometry().top() >= control<QPushButton>(monitor, "Command2")->geometry().bottom());
    // 17:03:07 UTC is slot 18 of the hour, 3 s before the next.
    QStringList expected;
    // 17:03:07 is 187 s into the hour, and with 10 s slots that is slot 18, 7 s in, leaving 3 s.
    // Each band contributes its frequency and the beacon beaconAtSlot gives for slot 18.
    for (int band = 0; band < BandCount; ++band)
        expected << bands().at(band).frequency + QLatin1Char(' ') + beacons().at(beaconAtSlot(band, 18)).callSign;
    QCOMPARE(strip->accessibleName(),
        QStringLiteral("On the air: %1; next slot in 3 s").arg(expected.join(QStringLiteral(", "))));

    // Listening on 20 m marks that band.
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    // Alt+L only reaches the window once it is active, so activation is awaited before the key is
    // sent.
    QApplication::setActiveWindow(monitor);
    QVERIFY(QTest::qWaitForWindowActive(monitor));
    QTest::keyClick(monitor, Qt::Key_L, Qt::AltModifier);
    QTRY_VERIFY(control<QCheckBox>(monitor, "listenCheck")->isChecked());
    // 17:03:10 starts slot 19, so the strip should now name slot 19's beacons.
    env_->clock().set(QDateTime(QDate(2004, 7, 16), QTime(17, 3, 10), QTimeZone::utc()));
    // Firing stripTimer by hand makes the strip read the new clock time.
    fire(monitor, "stripTimer");
    // Band 0 is 14.100 and band 1 is 18.110; only the listened band carries "(listening)", and
    // only the start of the text is compared.
    QVERIFY2(strip->accessibleName().startsWith(QStringLiteral("On the air: 14.100 %1 (listening), 18.110 %2")
                                                    .arg(beacons().at(beaconAtSlot(0, 19)).callSign,
                                                        beacons().at(beaconAtSlot(1, 19)).callSign)),
        qPrintable(strip->accessibleName()));
    // Exactly at a slot start, a full 10 s remains to the next.
    QVERIFY(strip->accessibleName().endsWith(QStringLiteral("next slot in 10 s")));
}

void MonitorHearingTest::settingsRefuseWhatCannotBeUsedAndSaveNothing_data()
{
    QTest::addColumn<QString>("pitch");
    QTest::addColumn<QString>("passband");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    const QString pitchMessage = QStringLiteral("Enter the CW pitch in hertz, a whole number from 300 to 1200.");
    const QString passbandMessage = QStringLiteral(
        "Enter the rig's CW passband in hertz, a whole number from 0 to 3000 (0 leaves the rig's own).");
    QTest::newRow("pitch too low") << "299" << "500" << "pitchEdit" << pitchMessage;
    QTest::newRow("pitch too high") << "1201" << "500" << "pitchEdit" << pitchMessage;
    // The letters O, not zeros, so "7OO" looks like 700 but is not a number.
    QTest::newRow("pitch not a number") << "7OO" << "500" << "pitchEdit" << pitchMessage;
    QTest::newRow("passband below 0") << "700" << "-1" << "passbandEdit" << passbandMessage;
    QTest::newRow("passband too wide") << "700" << "3001" << "passbandEdit" << passbandMessage;
    // An empty passband is refused rather than read as 0, which would leave the rig's own filter.
    QTest::newRow("passband empty") << "700" << "" << "passbandEdit" << passbandMessage;
}

void MonitorHearingTest::settingsRefuseWhatCannotBeUsedAndSaveNothing()
{
    QFETCH(QString, pitch);
    QFETCH(QString, passband);
    QFETCH(QString, field);
    QFETCH(QString, message);
    BeaconMonitor *monitor = open();
    QApplication::setActiveWindow(monitor);
    QVERIFY(QTest::qWaitForWindowActive(monitor));
    // Alt+U opens the audio settings; the window must be active for the shortcut.
    QTest::keyClick(monitor, Qt::Key_U, Qt::AltModifier);
    QTRY_VERIFY(settingsDialog(monitor) && settingsDialog(monitor)->isVisible());
    AudioSettingsDialog *dialog = settingsDialog(monitor);
    control<QLineEdit>(dialog, "pitchEdit")->setText(pitch);
    control<QLineEdit>(dialog, "passbandEdit")->setText(passband);
    // accept() runs the dialog's own check as OK would, and a refusal keeps it open.
    dialog->accept();
    QVERIFY(dialog->isVisible());
    QCOMPARE(control<QLabel>(dialog, "problemLabel")->text(), message);
    // The message labels the field in error, so the field says it when it is read.
    QCOMPARE(control<QLabel>(dialog, "problemLabel")->buddy(), control<QLineEdit>(dialog, field.toLatin1().constData()));
    // Neither key exists: a refusal writes nothing, not even the field that was valid.
    QVERIFY(!userSettings().contains(QStringLiteral("audio/pitch")));
    QVERIFY(!userSettings().contains(QStringLiteral("audio/passband")));
}

void MonitorHearingTest::settingsAreKept()
{
    BeaconMonitor *monitor = open();
    // No wait follows the click, so the dialog must exist as soon as it returns.
    QTest::mouseClick(control<QPushButton>(monitor, "audioButton"), Qt::LeftButton);
    AudioSettingsDialog *dialog = settingsDialog(monitor);
    QVERIFY(dialog);
    // With nothing saved, the dialog shows 700 Hz pitch and 500 Hz passband.
    QCOMPARE(control<QLineEdit>(dialog, "pitchEdit")->text(), QStringLiteral("700"));
    QCOMPARE(control<QLineEdit>(dialog, "passbandEdit")->text(), QStringLiteral("500"));
    control<QLineEdit>(dialog, "pitchEdit")->setText(QStringLiteral("600"));
    control<QCheckBox>(dialog, "reverseCheck")->setChecked(true);
    // 0 is the lowest passband allowed and stands for the rig's own filter.
    control<QLineEdit>(dialog, "passbandEdit")->setText(QStringLiteral("0"));
    QTest::mouseClick(control<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Either gone or hidden counts as closed.
    QVERIFY(!settingsDialog(monitor) || !settingsDialog(monitor)->isVisible());
    QCOMPARE(userSettings().value(QStringLiteral("audio/pitch")).toInt(), 600);
    QCOMPARE(userSettings().value(QStringLiteral("audio/reverse")).toBool(), true);
    QCOMPARE(userSettings().value(QStringLiteral("audio/passband")).toInt(), 0);
    // Reads empty whether the key holds an empty string or is absent.
    QCOMPARE(userSettings().value(QStringLiteral("audio/source")).toString(), QString());
    const AudioSettings kept = loadAudioSettings();
    // The fields are source, pitch, reverse and passband, in the order saveAudioSettings takes
    // them elsewhere here.
    QCOMPARE(kept, (AudioSettings {QString(), 600, true, 0}));
}

void MonitorHearingTest::noSoundServerIsSaidAndTheWindowKeepsRunning()
{
    PulseServer server; // never started: nothing answers on its socket
    BeaconMonitor *monitor = open();
    // 14.100 is chosen before listening is switched on.
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    auto *line = control<QLabel>(monitor, "hearingLabel");
    QTest::mouseClick(control<QCheckBox>(monitor, "listenCheck"), Qt::LeftButton);
    // Only the start of the text is fixed, so any detail after it is free; up to 10 s is allowed
    // for the failure to show.
    QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith(QStringLiteral("audio source lost: no sound server")), 10'000);
    QVERIFY(line->isVisible());
    // The accessible name matches the text, so a screen reader says the same line.
    QCOMPARE(line->accessibleName(), line->text());
    // The window still answers, and the source is picked up once a server comes.
    QTest::mouseClick(control<QPushButton>(monitor, "Command4"), Qt::LeftButton);
    // The server starts only now, after the failure was shown.
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Listening picks up the new server without the check box being touched again.
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("listening to beacons.monitor"), 10'000);
}

void MonitorHearingTest::propagationWindowShowsTheHistoryAndExportsIt()
{
    BeaconMonitor *monitor = open();
    // 16:03:00 UTC, one hour before the clock's time, in milliseconds.
    const qint64 hourAgo = QDateTime(QDate(2004, 7, 16), QTime(16, 3, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // heard and callVerified are true only when the 100 W dash, index 0, has an SNR. An empty
    // array therefore gives a slot listened to but not heard.
    const auto kept = [](qint64 startMs, int band, const char *call, std::array<std::optional<double>, 4> snr) {
        HeardSlot slot;
        slot.slotStartMs = startMs;
        slot.band = band;
        slot.call = QString::fromLatin1(call);
        slot.snrDb = snr;
        slot.heard = snr[0].has_value();
        slot.callVerified = slot.heard;
        return slot;
    };
    {
        // Written, flushed and destroyed within this block, before the window opens and reads the
        // file.
        HearingHistory history(MonitorHearing::historyPath(), hourAgo);
        // 14:03 on band 2 (21.150), all four dashes with an SNR.
        history.record(kept(hourAgo - 2 * 3600'000, 2, "4X6TU", {20.0, 10.0, 0.0, -9.0}));
        // 16:03 on 21.150: only 100 W and 10 W heard.
        history.record(kept(hourAgo, 2, "4X6TU", {15.0, 5.0, {}, {}}));
        // 14.100, 10 s later, listened to but not heard.
        history.record(kept(hourAgo + 10'000, 0, "VE8AT", {}));
        history.flush();
    }
    QTest::mouseClick(control<QPushButton>(monitor, "propagationButton"), Qt::LeftButton);
    PropagationWindow *window = monitor->hearing()->propagationWindow();
    QVERIFY(window && window->isVisible());
    auto *table = control<QTableWidget>(window, "lastHeardTable");
    // Row indexes found by call sign; left at -1, item() would return null and the checks below
    // would crash.
    int israel = -1;
    int canada = -1;
    for (int i = 0; i < BeaconCount; ++i) {
        if (beacons().at(i).callSign == QLatin1String("4X6TU"))
            israel = i;
        if (beacons().at(i).callSign == QLatin1String("VE8AT"))
            canada = i;
    }
    // The last time heard, and that slot's weakest dash.
    QCOMPARE(table->item(israel, 2)->text(), QStringLiteral("16:03, 10 W"));
    // VE8AT's only slot was not heard, so its cell stays empty.
    QCOMPARE(table->item(canada, 0)->text(), QString());
    // 4X6TU was never listened for on 14.100.
    QCOMPARE(table->item(israel, 0)->text(), QString());

    // Index 2 selects 21.150, whose two slots both fall within the last 24 hours.
    control<QComboBox>(window, "pictureBandBox")->setCurrentIndex(2);
    QCOMPARE(control<QWidget>(window, "dayPicture")->accessibleDescription(),
        QStringLiteral("21.150 MHz, last 24 hours: 2 of 2 slots heard, from 4X6TU"));
    control<QComboBox>(window, "pictureBandBox")->setCurrentIndex(0);
    QCOMPARE(control<QWidget>(window, "dayPicture")->accessibleDescription(),
        QStringLiteral("14.100 MHz, last 24 hours: 1 slots listened to, none heard"));
    // A slot just written shows at once, the file not read again.
    window->add(kept(hourAgo + 20'000, 0, "VE8AT", {12.0, {}, {}, {}}));
    // Only the 100 W dash was heard, so 100 W is its weakest heard dash.
    QCOMPARE(table->item(canada, 0)->text(), QStringLiteral("16:03, 100 W"));
    // The added slot joins the unheard one: 1 heard of 2.
    QCOMPARE(control<QWidget>(window, "dayPicture")->accessibleDescription(),
        QStringLiteral("14.100 MHz, last 24 hours: 1 of 2 slots heard, from VE8AT"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("hearing.csv"));
    QVERIFY(window->exportTo(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // trimmed() drops the final line end, so split adds no empty last element.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    // The earliest slot, 14:03 in UTC with milliseconds, with 21.150 written as 21150 and the two
    // flags the lambda set for a heard slot.
    QVERIFY(lines.at(1).startsWith("2004-07-16T14:03:00.000Z,21150,4X6TU,true,true,"));

    QTest::keyClick(window, Qt::Key_Escape);
    // QTRY allows the window to go only once the event loop has run.
    QTRY_VERIFY(!monitor->hearing()->propagationWindow());
}

void MonitorHearingTest::listeningFollowsTheBandAndSetsTheRigsPassband()
{
    RigctldServer rigctld;
    QVERIFY2(rigctld.start(), qPrintable(rigctld.error()));
    // 7.030 MHz USB with a 2400 Hz filter: the state the rig must have back after closing.
    QVERIFY(rigctld.tell({QStringLiteral("F"), QStringLiteral("7030000"), QStringLiteral("M"), QStringLiteral("USB"),
        QStringLiteral("2400")}));
    PulseServer server; // not started: listening says so and carries on
    // Built by hand rather than through open(), so the rig and audio settings are saved before the
    // monitor loads and reads them.
    env_ = std::make_unique<TestEnvironment>(QDateTime(QDate(2004, 7, 16), QTime(17, 3, 7), QTimeZone::utc()));
    // Enabled, model 2 (rigctld), the test server's address, 9600 baud.
    saveRigSettings({true, 2, rigctld.address(), 9600});
    // Passband 400 Hz, so the filter read back is 400 rather than the 500 default.
    saveAudioSettings({QString(), 700, false, 400});
    defineBeaconMonitor();
    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    BeaconMonitor *monitor = monitor_;
    auto *rigLine = control<QLabel>(monitor, "rigStatusLabel");

    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    QTRY_COMPARE(rigLine->text(), QStringLiteral("rig tuned"));
    QTest::mouseClick(control<QCheckBox>(monitor, "listenCheck"), Qt::LeftButton);
    // Command2's band, 14.100, is band 0.
    QCOMPARE(monitor->hearing()->listener()->settings().band, 0);
    // While listening the rig's CW filter is the passband chosen.
    QTRY_COMPARE(rigctld.ask({QStringLiteral("m")}), QStringList({QStringLiteral("CW"), QStringLiteral("400")}));

    // Command5 is 21.150, band 2, and the listener moves at once.
    QTest::mouseClick(control<QPushButton>(monitor, "Command5"), Qt::LeftButton);
    QCOMPARE(monitor->hearing()->listener()->settings().band, 2);
    // Following a beacon, listening goes where the rig goes.
    // A beacon the rig follows to another band than the one chosen.
    int beacon = 0;
    // Steps through beacons until one is not on band 2 in the current slot. A negative band from
    // bandOfBeacon becomes 0 through std::max.
    while (std::max(0, bandOfBeacon(beacon, slotOfHour(env_->clock().now()))) == 2)
        ++beacon;
    // Following retunes the rig to that beacon's band, and listening follows it.
    monitor->rig()->follow(beacon);
    const int followedBand = std::max(0, bandOfBeacon(beacon, slotOfHour(env_->clock().now())));
    QVERIFY(followedBand != 2);
    QCOMPARE(monitor->hearing()->listener()->settings().band, followedBand);

    // Closing gives the rig back its mode and filter.
    QPointer<RigControl> rig = monitor->rig()->rig();
    // The spy exists before close, so the restored signal cannot be missed.
    QSignalSpy restored(rig.data(), &RigControl::restored);
    monitor->close();
    // Cleared so cleanup does not reach into the closed window's listener.
    monitor_ = nullptr;
    QVERIFY(restored.wait(5000));
    QCOMPARE(rigctld.ask({QStringLiteral("f"), QStringLiteral("m")}),
        QStringList({QStringLiteral("7030000"), QStringLiteral("USB"), QStringLiteral("2400")}));
}

void MonitorHearingTest::eachSlotIsToldOnce()
{
    BeaconMonitor *monitor = open();
    QApplication::setActiveWindow(monitor);
    QVERIFY(QTest::qWaitForWindowActive(monitor));
    // Argument 1 of told is the text announced.
    QSignalSpy told(&accessibility::Announcements::instance(), &accessibility::Announcements::told);
    SlotHearing slot;
    slot.slotStartUs = HourUs;
    slot.band = 0;
    // The beacon that beaconAtSlot gives on 14.100 for the first slot of HourUs.
    slot.beacon = beaconAtSlot(0, 0);
    slot.analysis.callVerified = true;
    slot.analysis.dashes[0].heard = true;
    // Only the 100 W dash heard, at 18.4 dB.
    slot.analysis.dashes[0].snrDb = 18.4;
    monitor->hearing()->showHearing(slot);
    // The same slot shown twice: the label is set, but told must count it once.
    monitor->hearing()->showHearing(slot);
    // 18.4 dB shows rounded as 18, and the dashes not heard show as "-".
    const QString line = beacons().at(slot.beacon).callSign + QStringLiteral(" 14.100: 100 W 18 dB, 10 W -, 1 W -, 0.1 W -");
    QCOMPARE(control<QLabel>(monitor, "hearingLabel")->text(), line);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(1).toString(), line);
    // The next slot is told again; with announcements off, nothing is.
    slot.slotStartUs += 10'000'000;
    monitor->hearing()->showHearing(slot);
    QCOMPARE(told.size(), 2);
    control<QCheckBox>(monitor, "announceCheck")->setChecked(false);
    slot.slotStartUs += 10'000'000;
    monitor->hearing()->showHearing(slot);
    // With announceCheck off, told stays at 2.
    QCOMPARE(told.size(), 2);
}

void MonitorHearingTest::hearsASlotPlayedThroughTheSoundServer()
{
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The server's monitor as source, pitch 700, not reversed, passband 500.
    saveAudioSettings({PulseServer::monitorSource(), 700, false, 500});

    // Three seconds before a slot of 4U1UN on 14.100, its whole slot, and a second after.
    RecordingRecipe recipe;
    // A fixed seed makes the generated recording the same on every run.
    recipe.seed = 32;
    recipe.sampleRate = 12000;
    recipe.startUs = HourUs - 3'000'000;
    // 14 s at 12,000 samples a second is 168,000 samples.
    recipe.seconds = 14;
    recipe.band = 0;
    // Signal 12 dB, 40 Hz off pitch and 30 ms late; the checks below allow ±2 dB on the 100 W dash
    // and ±10 Hz on the offset.
    recipe.snrDb = 12;
    recipe.offsetHz = 40;
    recipe.delayMs = 30;
    const Recording recording = makeRecording(recipe);
    // Two seconds of silence lead in, while the sound server settles its latency for the new stream.
    std::vector<float> played(std::size_t(2 * recipe.sampleRate), 0.0f);
    played.insert(played.end(), recording.samples.begin(), recording.samples.end());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("beacons.wav"));
    QVERIFY(writeRecording(file, played, recipe.sampleRate));
    // The recording's own account of the slot at HourUs, the truth the measurement is judged
    // against.
    const auto truth = std::find_if(recording.truths.begin(), recording.truths.end(),
        [](const SlotTruth &slot) { return slot.slotStartUs == HourUs; });
    QVERIFY(truth != recording.truths.end());

    BeaconMonitor *monitor = open();
    // Real time passes from here on; the time of day is set once the recording is heard to start.
    ShiftedClock &clock = env_->useShiftedClock();
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(monitor, "listenCheck"), Qt::LeftButton);
    auto *line = control<QLabel>(monitor, "hearingLabel");
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("listening to beacons.monitor"), 10'000);

    // The test's own ear on the same source finds when the recording's first sample sounds, by the
    // system's clock, and the monitor's clock is set so that moment is the recording's start.
    std::atomic<qint64> onsetUs {0};
    PulseCapture ear;
    // System time in microseconds, the same scale as recipe.startUs.
    ear.setClock([] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    });
    // Keeps the time of the first sample above 1e-3 in magnitude, ignoring all blocks once it is
    // set. The leading zero samples stay below the threshold. The value is atomic because the
    // handler writes it while the test polls it.
    ear.setBlockHandler([&onsetUs](const AudioBlock &block) {
        if (onsetUs.load() != 0)
            return;
        for (std::size_t i = 0; i < block.samples.size(); ++i) {
            if (std::abs(block.samples[i]) > 1e-3f) {
                onsetUs.store(sampleTimeUs(block.startUs, qint64(i), block.sampleRate));
                return;
            }
        }
    });
    QSignalSpy earFound(&ear, &PulseCapture::sourceFound);
    ear.start(PulseServer::monitorSource());
    // The ear must have the source before playback starts, so the first loud sample is captured.
    QVERIFY(earFound.wait(10'000));
    // The spy exists before playback, so no slotHeard is lost.
    QSignalSpy heard(monitor->hearing(), &MonitorHearing::slotHeard);
    QVERIFY(server.play(file));
    QTRY_VERIFY_WITH_TIMEOUT(onsetUs.load() != 0, 10'000);
    // The offset makes the monitor's clock read recipe.startUs at the onset, converted from µs to
    // ns. For example, if the onset is 5,000,000 µs before recipe.startUs, the offset is
    // +5,000,000,000 ns.
    clock.setOffsetNs((recipe.startUs - onsetUs.load()) * 1000);

    // The slot is measured once its last dash is over.
    std::optional<SlotHearing> slot;
    // Scans every slotHeard so far and keeps the last one for HourUs.
    const auto measured = [&] {
        for (const QList<QVariant> &signal : std::as_const(heard)) {
            const auto hearing = signal.first().value<SlotHearing>();
            if (hearing.slotStartUs == HourUs)
                slot = hearing;
        }
        return slot.has_value();
    };
    // 20 s covers the 3 s lead, the 10 s slot and the capture latency.
    QTRY_VERIFY_WITH_TIMEOUT(measured(), 20'000);
    QCOMPARE(beacons().at(slot->beacon).callSign, beacons().at(truth->beacon).callSign);
    QVERIFY2(slot->analysis.heard(), qPrintable(QStringLiteral("%1, delay %2 ms, offset %3 Hz, call margin %4")
                                                    .arg(hearingLine(*slot))
                                                    .arg(slot->analysis.delayMs)
                                                    .arg(slot->analysis.offsetHz)
                                                    .arg(slot->analysis.callMargin)));
    QVERIFY(slot->analysis.dashes[0].heard);
    // Within 2 dB of the SNR the 100 W dash was generated at.
    QVERIFY2(std::abs(slot->analysis.dashes[0].snrDb - truth->dashSnrDb[0]) <= 2,
        qPrintable(QStringLiteral("100 W dash measured at %1 dB, sent at %2 dB")
                       .arg(slot->analysis.dashes[0].snrDb)
                       .arg(truth->dashSnrDb[0])));
    // Within 10 Hz of the 40 Hz offset the recording was made with.
    QVERIFY2(std::abs(slot->analysis.offsetHz - recipe.offsetHz) <= 10, qPrintable(QString::number(slot->analysis.offsetHz)));

    // The window shows it: the line, and the four marks under the beacon's label.
    QCOMPARE(line->text(), hearingLine(*slot));
    QVERIFY(line->text().startsWith(beacons().at(truth->beacon).callSign + QStringLiteral(" 14.100: 100 W ")));
    // The marks widget is named "dashMarks_" followed by the beacon's caption.
    QWidget *marks = control<QWidget>(monitor, ("dashMarks_" + beacons().at(truth->beacon).caption).toLatin1().constData());
    QVERIFY(marks->isVisible());
    QVERIFY(marks->accessibleName().contains(QStringLiteral("100 W heard")));

    // And keeps it in the history.
    HearingHistory *history = monitor->hearing()->history();
    QVERIFY(history);
    history->flush();
    std::vector<HeardSlot> rows;
    // Rows from HourUs, in milliseconds; the first must be this slot.
    QVERIFY(readHearingHistory(MonitorHearing::historyPath(), HourUs / 1000, rows, nullptr));
    QVERIFY(!rows.empty());
    QCOMPARE(rows.front().slotStartMs, HourUs / 1000);
    QCOMPARE(rows.front().snrDb[0].has_value(), true);
    ear.stop();
}

QTEST_MAIN(MonitorHearingTest)
#include "monitorhearingtest.moc"
