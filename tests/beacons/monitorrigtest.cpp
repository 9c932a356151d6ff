/*
 * Tests the beacon monitor's rig control against one rigctld server started once for the whole
 * run. Before each test, init puts the rig on 7.030 MHz USB with a 2400 Hz filter, so tests can
 * check what the rig gets back on closing or on being let go. open() builds a fresh environment at
 * 17:03:09 and loads the monitor. Unless asked not to, it first saves settings that point at that
 * server. slotAt moves the fixed clock and fires slotTimer by hand, so slot starts happen exactly
 * when a test chooses. After a failed test, cleanup kills and restarts the server, so the next
 * test begins with a freshly started one.
 */
#include "beacon_monitor_form.h"
#include "beacon_table.h"
#include "monitor_rig.h"
#include "rig_control.h"
#include "rig_settings.h"
#include "rig_settings_dialog.h"
#include "rigctld_server.h"
#include "test_environment.h"
#include "window_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// The beacon monitor with a rig: its settings, tuning on a band choice, following one beacon across
// the bands, giving the rig back on closing, and a rig server that dies and comes back. The rig is
// rigctld's dummy rig on 127.0.0.1, reached through Hamlib's network rig, and read back with rigctl.
class MonitorRigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rigControlIsOffByDefault();
    void settingsRefuseWhatCannotBeUsedAndSaveNothing_data();
    void settingsRefuseWhatCannotBeUsedAndSaveNothing();
    void settingsAndFollowingAreReachedByKeyboard();
    void choosingEachBandTunesTheRigToItsBeaconInCw();
    void followingABeaconRetunesInEachOfItsSlots();
    void choosingABandEndsFollowing();
    void closingGivesTheRigBackWhatItHadBefore();
    void turningTheRigOffOrMovingItGivesItBack_data();
    void turningTheRigOffOrMovingItGivesItBack();
    void deadRigServerFreezesNothingAndIsUsedAgainOnceBack();

private:
    BeaconMonitor *open(bool rigOn = true);
    // value(0) yields an empty string when the server gave no answer.
    [[nodiscard]] QString rigFrequency() const { return rigctld_.ask({QStringLiteral("f")}).value(0); }
    void slotAt(const QTime &time);

    // Shared by all tests: started in initTestCase, restarted by cleanup after a failure.
    RigctldServer rigctld_;
    std::unique_ptr<TestEnvironment> env_;
    BeaconMonitor *monitor_ = nullptr;
};

namespace {
const QDate Day(2004, 7, 16);
const QString Tuned = QStringLiteral("rig tuned");

// Opened on the organization and application names given here; the refusal test expects it to hold
// no groups.
QSettings userSettings()
{
    return QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
}

RigSettingsDialog *settingsDialog(BeaconMonitor *monitor)
{
    return monitor->findChild<RigSettingsDialog *>();
}
} // namespace

void MonitorRigTest::initTestCase()
{
    QVERIFY2(rigctld_.start(), qPrintable(rigctld_.error()));
}

void MonitorRigTest::init()
{
    // F sets the frequency, and M sets mode and width: the state each test expects back.
    QVERIFY(rigctld_.tell({QStringLiteral("F"), QStringLiteral("7030000"), QStringLiteral("M"),
        QStringLiteral("USB"), QStringLiteral("2400")}));
}

void MonitorRigTest::cleanup()
{
    monitor_ = nullptr;
    env_.reset();
    // Only after a failure is the server killed and started again.
    if (QTest::currentTestFailed()) {
        rigctld_.kill();
        QVERIFY(rigctld_.start());
    }
}

BeaconMonitor *MonitorRigTest::open(bool rigOn)
{
    env_ = std::make_unique<TestEnvironment>(QDateTime(Day, QTime(17, 3, 9)));
    // Enabled, model 2, the server's host:port, 9600 baud; with rigOn false nothing is saved and
    // rig control stays off.
    if (rigOn)
        saveRigSettings({true, 2, rigctld_.address(), 9600});
    defineBeaconMonitor();
    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    return monitor_;
}

void MonitorRigTest::slotAt(const QTime &time)
{
    env_->clock().set(QDateTime(Day, time));
    // With the clock on the new time, firing slotTimer makes the monitor act as at a slot start.
    fire(monitor_, "slotTimer");
}

void MonitorRigTest::rigControlIsOffByDefault()
{
    BeaconMonitor *monitor = open(false);
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    // With nothing saved, the rig line stays hidden even after a band choice.
    QVERIFY(!control<QLabel>(monitor, "rigStatusLabel")->isVisible());
    QTest::mouseClick(control<QPushButton>(monitor, "rigButton"), Qt::LeftButton);
    RigSettingsDialog *dialog = settingsDialog(monitor);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!control<QCheckBox>(dialog, "enabledCheck")->isChecked());
    // The rig was never touched and is still on init's frequency.
    QCOMPARE(rigFrequency(), QStringLiteral("7030000"));
}

void MonitorRigTest::settingsRefuseWhatCannotBeUsedAndSaveNothing_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("message");
    // Model 2 needs host:port; a bare host is refused.
    QTest::newRow("rigctld without a port number")
        << 2 << "127.0.0.1" << 9600
        << "Enter rigctld's address as host:port, for example 127.0.0.1:4532; the port is a number from 1 to "
           "65535.";
    // A serial model with an empty port gets the device message.
    QTest::newRow("serial rig without a device")
        << 3073 << "" << 9600 << "Enter the device the rig is connected to, for example /dev/ttyUSB0.";
    // Model 1020 at 115200 baud, above the 38400 limit the message names.
    QTest::newRow("FT-817 too fast")
        << 1020 << "/dev/ttyUSB0" << 115200
        << "The Yaesu FT-817 talks at 4800 to 38400 baud; choose a speed in that range.";
}

void MonitorRigTest::settingsRefuseWhatCannotBeUsedAndSaveNothing()
{
    QFETCH(int, model);
    QFETCH(QString, port);
    QFETCH(int, speed);
    QFETCH(QString, message);
    BeaconMonitor *monitor = open(false);
    QTest::mouseClick(control<QPushButton>(monitor, "rigButton"), Qt::LeftButton);
    RigSettingsDialog *dialog = settingsDialog(monitor);
    QVERIFY(dialog);
    control<QCheckBox>(dialog, "enabledCheck")->setChecked(true);
    control<QComboBox>(dialog, "modelBox")
        ->setCurrentIndex(control<QComboBox>(dialog, "modelBox")->findData(model));
    control<QLineEdit>(dialog, "portEdit")->setText(port);
    control<QComboBox>(dialog, "speedBox")
        ->setCurrentIndex(control<QComboBox>(dialog, "speedBox")->findData(speed));
    // Kept so the same button is pressed again once the fields are put right.
    QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(control<QLabel>(dialog, "problemLabel")->text(), message);
    QVERIFY(control<QLabel>(dialog, "problemLabel")->isVisible());
    QVERIFY(dialog->isVisible());
    // No group at all: a refusal saves nothing.
    QVERIFY(userSettings().childGroups().isEmpty());

    // Put right, the same OK saves and closes.
    control<QComboBox>(dialog, "modelBox")
        ->setCurrentIndex(control<QComboBox>(dialog, "modelBox")->findData(2));
    control<QLineEdit>(dialog, "portEdit")->setText(rigctld_.address());
    // Null once the dialog is deleted, which QTRY waits for.
    QPointer<RigSettingsDialog> watched = dialog;
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!watched);
    QCOMPARE(loadRigSettings(), (RigSettings {true, 2, rigctld_.address(), speed}));
    // The monitor uses them at once: the next band choice tunes the rig.
    QTest::mouseClick(control<QPushButton>(monitor, "Command5"), Qt::LeftButton);
    QTRY_COMPARE(control<QLabel>(monitor, "rigStatusLabel")->text(), Tuned);
    // Command5 is 21.150 MHz.
    QCOMPARE(rigFrequency(), QStringLiteral("21150000"));
}

void MonitorRigTest::settingsAndFollowingAreReachedByKeyboard()
{
    BeaconMonitor *monitor = open();
    QApplication::setActiveWindow(monitor);
    QVERIFY(QTest::qWaitForWindowActive(monitor));
    // Alt+R opens the rig settings; the window must be active for the shortcut.
    QTest::keyClick(monitor, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(settingsDialog(monitor));
    settingsDialog(monitor)->reject();

    QComboBox *follow = control<QComboBox>(monitor, "followBox");
    // Tab focus lets the box be reached without a mouse.
    QVERIFY(follow->focusPolicy() & Qt::TabFocus);
    follow->setFocus();
    // The arrow keys only move the choice, without retuning the rig; Enter follows it.
    QTest::keyClick(follow, Qt::Key_Down);
    QTest::keyClick(follow, Qt::Key_Down);
    // -1 means nothing is followed.
    QCOMPARE(monitor->rig()->followed(), -1);
    QTest::keyClick(follow, Qt::Key_Return);
    // Index 0 is the no-beacon entry, so index = beacon + 1: two Downs from 0 reach index 2,
    // beacon 1.
    QCOMPARE(monitor->rig()->followed(), 1);
    QCOMPARE(beacons().at(1).caption, QStringLiteral("VE8AT"));
}

void MonitorRigTest::choosingEachBandTunesTheRigToItsBeaconInCw()
{
    BeaconMonitor *monitor = open();
    // Command2, 4, 5, 6 and 7 in band order, each with its frequency in Hz.
    const QList<std::pair<QPushButton *, QString>> bandsAndFrequencies {
        {control<QPushButton>(monitor, "Command2"), "14100000"},
        {control<QPushButton>(monitor, "Command4"), "18110000"},
        {control<QPushButton>(monitor, "Command5"), "21150000"},
        {control<QPushButton>(monitor, "Command6"), "24930000"},
        {control<QPushButton>(monitor, "Command7"), "28200000"}};
    QLabel *status = control<QLabel>(monitor, "rigStatusLabel");
    for (const auto &[button, hz] : bandsAndFrequencies) {
        // Cleared each time, so QTRY sees a new "rig tuned" rather than the previous band's.
        status->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(status->text(), Tuned);
        // f and m answer frequency, mode and width; only the first two are compared.
        QCOMPARE(rigctld_.ask({QStringLiteral("f"), QStringLiteral("m")}).mid(0, 2), QStringList({hz, "CW"}));
    }
    // The tuning hint stays as it was; the rig's line is a line of its own.
    QCOMPARE(control<QLabel>(monitor, "Label4")->text(), QStringLiteral("Tune to 28.200 cw"));
    QVERIFY(status->isVisible());
}

void MonitorRigTest::followingABeaconRetunesInEachOfItsSlots()
{
    BeaconMonitor *monitor = open();
    // 5 s before VE8AT's first turn in this cycle.
    env_->clock().set(QDateTime(Day, QTime(17, 0, 5)));
    // VE8AT sends second in the cycle: 14.100 in the slot at 17:00:10, 18.110 at :20 ... 28.200 at :50.
    QLabel *ve8at = monitor->findChild<QLabel *>(QStringLiteral("Beacon_VE8AT"));
    // Clicking a beacon's label starts following it.
    QTest::mouseClick(ve8at, Qt::LeftButton);
    QCOMPARE(monitor->rig()->followed(), 1);
    QWidget *mark = control<QWidget>(monitor, "followMark");
    QVERIFY(mark->isVisible());
    // The mark surrounds the label of the beacon followed.
    QVERIFY(mark->geometry().contains(ve8at->geometry()));
    QTRY_COMPARE(
        control<QLabel>(monitor, "rigStatusLabel")->text(), QStringLiteral("rig tuned, following VE8AT"));
    // Before its turn the rig waits on 14.100.
    QCOMPARE(rigFrequency(), QStringLiteral("14100000"));

    // Each pair is a slot start and the frequency the rig must reach after it.
    const QList<std::pair<QTime, QString>> turns {{QTime(17, 0, 10), "14100000"},
        {QTime(17, 0, 20), "18110000"}, {QTime(17, 0, 30), "21150000"}, {QTime(17, 0, 40), "24930000"},
        {QTime(17, 0, 50), "28200000"},
        // Then silent for 13 slots: the rig goes back to 14.100 for its next turn, 3 minutes on.
        {QTime(17, 1, 0), "14100000"}, {QTime(17, 3, 20), "18110000"}};
    for (const auto &[time, hz] : turns) {
        // A new spy per slot, so each wait sees only that slot's tuning.
        QSignalSpy tuned(monitor->rig()->rig(), &RigControl::tuned);
        slotAt(time);
        // On failure the message names the slot time.
        QVERIFY2(tuned.wait(5000), qPrintable(time.toString()));
        QCOMPARE(rigFrequency(), hz);
        QVERIFY(mark->isVisible());
    }
}

void MonitorRigTest::choosingABandEndsFollowing()
{
    BeaconMonitor *monitor = open();
    // 17:00:35 lies in VE8AT's :30 slot on 21.150, so following tunes there at once.
    env_->clock().set(QDateTime(Day, QTime(17, 0, 35)));
    QTest::mouseClick(monitor->findChild<QLabel *>(QStringLiteral("Beacon_VE8AT")), Qt::LeftButton);
    QTRY_COMPARE(rigFrequency(), QStringLiteral("21150000"));
    QTest::mouseClick(control<QPushButton>(monitor, "Command4"), Qt::LeftButton);
    // The band click ends following at once, hides the mark and returns followBox to its no-beacon
    // entry.
    QCOMPARE(monitor->rig()->followed(), -1);
    QVERIFY(!control<QWidget>(monitor, "followMark")->isVisible());
    QCOMPARE(control<QComboBox>(monitor, "followBox")->currentIndex(), 0);
    // The line no longer names the beacon, even before the rig has answered.
    QVERIFY(!control<QLabel>(monitor, "rigStatusLabel")->text().contains(QLatin1String("following")));
    QTRY_COMPARE(control<QLabel>(monitor, "rigStatusLabel")->text(), Tuned);
    // Command4 is 18.110.
    QCOMPARE(rigFrequency(), QStringLiteral("18110000"));
    // A slot start no longer moves the rig.
    slotAt(QTime(17, 0, 40));
    // 100 ms gives any stray retune time to reach the server before the frequency is read.
    QTest::qWait(100);
    QCOMPARE(rigFrequency(), QStringLiteral("18110000"));
}

void MonitorRigTest::closingGivesTheRigBackWhatItHadBefore()
{
    BeaconMonitor *monitor = open();
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    QTRY_COMPARE(control<QLabel>(monitor, "rigStatusLabel")->text(), Tuned);
    // A second tune, so closing must restore init's state and not the first band.
    QTest::mouseClick(control<QPushButton>(monitor, "Command7"), Qt::LeftButton);
    QTRY_COMPARE(rigFrequency(), QStringLiteral("28200000"));

    QPointer<RigControl> rig = monitor->rig()->rig();
    // The spy exists before close; the QPointer shows below whether the rig control is deleted.
    QSignalSpy restored(rig.data(), &RigControl::restored);
    monitor->close();
    QVERIFY(restored.wait(5000));
    QCOMPARE(rigctld_.ask({QStringLiteral("f"), QStringLiteral("m")}),
        QStringList({QStringLiteral("7030000"), QStringLiteral("USB"), QStringLiteral("2400")}));
    // Its work done, the control goes too; and the transmitter was never keyed.
    QTRY_VERIFY(!rig);
    // t reads the PTT state; 0 means the rig is not transmitting.
    QCOMPARE(rigctld_.ask({QStringLiteral("t")}).value(0), QStringLiteral("0"));
}

void MonitorRigTest::turningTheRigOffOrMovingItGivesItBack_data()
{
    QTest::addColumn<bool>("turnOff");
    QTest::newRow("rig control turned off") << true;
    QTest::newRow("another port") << false;
}

// The rig that rig control lets go of gets back what it had, as on closing; the monitor stays open.
void MonitorRigTest::turningTheRigOffOrMovingItGivesItBack()
{
    QFETCH(bool, turnOff);
    // A second server, started only in the moving case, as the new port.
    RigctldServer other;
    if (!turnOff)
        QVERIFY2(other.start(), qPrintable(other.error()));
    BeaconMonitor *monitor = open();
    QTest::mouseClick(control<QPushButton>(monitor, "Command7"), Qt::LeftButton);
    QTRY_COMPARE(control<QLabel>(monitor, "rigStatusLabel")->text(), Tuned);
    QCOMPARE(rigFrequency(), QStringLiteral("28200000"));

    QTest::mouseClick(control<QPushButton>(monitor, "rigButton"), Qt::LeftButton);
    RigSettingsDialog *dialog = settingsDialog(monitor);
    QVERIFY(dialog);
    // Either untick enabled or point the port at the other server.
    if (turnOff)
        QTest::mouseClick(control<QCheckBox>(dialog, "enabledCheck"), Qt::LeftButton);
    else
        control<QLineEdit>(dialog, "portEdit")->setText(other.address());
    // On the rig control in use before OK, the one being let go.
    QSignalSpy restored(monitor->rig()->rig(), &RigControl::restored);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(restored.wait(5000));
    QCOMPARE(rigctld_.ask({QStringLiteral("f"), QStringLiteral("m")}),
        QStringList({QStringLiteral("7030000"), QStringLiteral("USB"), QStringLiteral("2400")}));
    QVERIFY(monitor->isVisible());
    if (turnOff) {
        QVERIFY(!loadRigSettings().enabled);
        return;
    }
    // The rig now on the other port takes the band at once, and is the one given back on closing.
    QTRY_COMPARE(other.ask({QStringLiteral("f")}).value(0), QStringLiteral("28200000"));
    QTRY_COMPARE(control<QLabel>(monitor, "rigStatusLabel")->text(), Tuned);
    // The old server keeps 7030000: moving did not retune it.
    QCOMPARE(rigFrequency(), QStringLiteral("7030000"));
}

void MonitorRigTest::deadRigServerFreezesNothingAndIsUsedAgainOnceBack()
{
    BeaconMonitor *monitor = open();
    QLabel *status = control<QLabel>(monitor, "rigStatusLabel");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    QTRY_COMPARE(status->text(), Tuned);

    // The server dies while the monitor is still set to use it.
    rigctld_.kill();
    QElapsedTimer clicked;
    clicked.start();
    QTest::mouseClick(control<QPushButton>(monitor, "Command4"), Qt::LeftButton);
    // The band click must return within 500 ms, without waiting on the dead server.
    QVERIFY(clicked.elapsed() < 500); // the click does not wait for the rig
    // Generous waits: a loaded machine may be slow with the dead server and the new one alike.
    QTRY_COMPARE_WITH_TIMEOUT(
        status->text(), QStringLiteral("rig not answering on %1").arg(rigctld_.address()), 15'000);
    // The tuning hint still follows the band choice, though the rig failed.
    QCOMPARE(control<QLabel>(monitor, "Label4")->text(), QStringLiteral("Tune to 18.110 cw"));

    // Restarted on the same address; the next band choice reaches it with no change of settings.
    QVERIFY2(rigctld_.start(), qPrintable(rigctld_.error()));
    QTest::mouseClick(control<QPushButton>(monitor, "Command5"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), Tuned, 15'000);
    QCOMPARE(rigFrequency(), QStringLiteral("21150000"));
}

QTEST_MAIN(MonitorRigTest)
#include "monitorrigtest.moc"
