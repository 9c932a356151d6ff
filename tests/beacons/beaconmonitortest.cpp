#include "beacon_monitor_form.h"
#include "beacon_table.h"
#include "clickable_label.h"
#include "clock_box.h"
#include "design_fonts.h"
#include "lookup_address.h"
#include "main_window.h"
#include "monitor_rig.h"
#include "propagation_map.h"
#include "schedule.h"
#include "monitor_driver.h"
#include "rendering.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_sync_client.h"
#include "wall_clock_timer.h"
#include "window_controls.h"
#include "zone_for_now.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

// The beacon monitor window: marking, band choice, the schedule check against the clock, the
// synchronisation display and its hold, the link and closing.
class BeaconMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void opensInStartState();
    void utcDateFollowsTheRegionsOrder_data();
    void utcDateFollowsTheRegionsOrder();
    void beaconLabelsSitOnTheMapAsDesigned();
    void marksOnlyTheExactCallSign_data();
    void marksOnlyTheExactCallSign();
    void scheduleEntryFallsDueEveryHourInLocalTime();
    void laterOfTwoItemsDueAtOnceWins();
    void secondTickOfTheSecondKeepsTheMark();
    void beaconDueInTwoSlotsInARowIsMarkedAnew();
    void lateScheduleCheckMarksInTheSameHalfSecond_data();
    void lateScheduleCheckMarksInTheSameHalfSecond();
    void bandChoiceWaitsThenTracks();
    void choosingTheSameBandAgainClearsTheMark();
    void bandChoiceMarksTheBeaconOnTheAirAtOnce_data();
    void bandChoiceMarksTheBeaconOnTheAirAtOnce();
    void followingShowsTheFollowedBeaconsBand_data();
    void followingShowsTheFollowedBeaconsBand();
    void missingScheduleFileIsReportedAndTheProgramGoesOn();
    void fileWithBareLineFeedsMarksNothing();
    void successIsHeldThreeSecondsThenLogEmptied();
    void tickDuringHoldDoesNotStartAnotherHold();
    void successLineFollowedByAnotherIsNoSuccess();
    void failureLeavesTheErrorShowing();
    void syncOutcomeIsShownWholeWithoutTheHint_data();
    void syncOutcomeIsShownWholeWithoutTheHint();
    void timeSyncFollowsTheExchangeToSuccess();
    void timeSyncFailureShowsWhy_data();
    void timeSyncFailureShowsWhy();
    void closingDuringHoldNeverBringsTheWindowBack();
    void closingRestoresMainWindowAndReopensFresh();
    void linkMinimisesMainWindowAndOpensProjectPage();
    void coloredButtonsShowTheirColourExactly_data();
    void coloredButtonsShowTheirColourExactly();
    void bandButtonsAreBold();

private:
    BeaconMonitor *open();
    void writeSchedule(const QString &name, const QByteArray &text);
    void tickAt(const QTime &time);
    void writeAllSchedules();
    // Answers the Time protocol on the loopback address with the PC clock's time plus aheadSecs.
    void serveTime(QTcpServer &server, qint64 aheadSecs);
    // What the monitor shows of a band and a beacon on it: hint, status, buttons, mark, path.
    void expectShown(int band, const QString &onAir);
    [[nodiscard]] QStringList markedBeacons() const;

    std::unique_ptr<TestEnvironment> env_;
    BeaconMonitor *monitor_ = nullptr;
};

namespace {
const QDate Day(2004, 7, 16);
const QString Success = QStringLiteral("clock synchronized successfully.");

bool isGreen(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(role) == QColor(0x00, 0xFF, 0x00);
}
} // namespace

BeaconMonitor *BeaconMonitorTest::open()
{
    env_ = std::make_unique<TestEnvironment>(QDateTime(Day, QTime(17, 3, 9)));
    loadMainWindow();
    defineBeaconMonitor();
    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    return monitor_;
}

void BeaconMonitorTest::cleanup()
{
    monitor_ = nullptr;
    env_.reset();
}

void BeaconMonitorTest::writeSchedule(const QString &name, const QByteArray &text)
{
    QFile file(QDir(env_->folder()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void BeaconMonitorTest::writeAllSchedules()
{
    for (int b = 0; b < BandCount; ++b)
        writeSchedule(bands().at(b).fileName.mid(1), scheduleFileText(b));
}

void BeaconMonitorTest::expectShown(int band, const QString &onAir)
{
    QCOMPARE(control<QLabel>(monitor_, "Label4")->text(), bands().at(band).tuningHint);
    QCOMPARE(control<QLabel>(monitor_, "Label2")->text(), bands().at(band).status);
    const QList<QPushButton *> buttons {control<QPushButton>(monitor_, "Command2"),
        control<QPushButton>(monitor_, "Command4"), control<QPushButton>(monitor_, "Command5"),
        control<QPushButton>(monitor_, "Command6"), control<QPushButton>(monitor_, "Command7")};
    for (int b = 0; b < BandCount; ++b)
        QCOMPARE(isGreen(buttons.at(b), QPalette::Button), b == band);
    QCOMPARE(markedBeacons(), QStringList {onAir});
    const auto *map = control<PropagationMap>(monitor_, "propagationMap");
    QVERIFY(map->beacon().has_value());
    QCOMPARE(monitor_->beaconLabels().at(*map->beacon())->objectName(), onAir);
}

void BeaconMonitorTest::tickAt(const QTime &time)
{
    monitor_driver::tickAt(monitor_, env_->clock(), QDateTime(Day, time));
}

QStringList BeaconMonitorTest::markedBeacons() const
{
    return monitor_driver::markedBeacons(monitor_);
}

void BeaconMonitorTest::opensInStartState()
{
    BeaconMonitor *monitor = open();
    QVERIFY(monitor);
    QCOMPARE(monitor->windowTitle(), QStringLiteral("NCDXF/IARU Beacon Transmission Monitor"));
    QCOMPARE(monitor->size(), QSize(546, 422));
    QVERIFY(!(monitor->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(monitor->isVisible());
    QCOMPARE(control<QLabel>(monitor, "Label2")->text(), QStringLiteral("Select Beacons to track below."));
    QVERIFY(control<QLabel>(monitor, "Label2")->isVisibleTo(monitor));
    QVERIFY(!control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QVERIFY(!control<QLabel>(monitor, "Label5")->isVisibleTo(monitor));
    QVERIFY(!control<QLabel>(monitor, "Label3")->isVisibleTo(monitor));
    QVERIFY(!control<QListWidget>(monitor, "List1")->isVisibleTo(monitor));
    QVERIFY(control<WallClockTimer>(monitor, "Timer1")->isActive());
    QVERIFY(control<WallClockTimer>(monitor, "Timer2")->isActive());
    QVERIFY(!control<QTimer>(monitor, "Timer3")->isActive());
    QCOMPARE(control<QTimer>(monitor, "Timer3")->interval(), 50);
    QCOMPARE(control<WallClockTimer>(monitor, "Timer1")->interval(), 500);

    // Both windows show the UTC time of the clock they share.
    tickAt(QTime(17, 3, 10));
    fire(Form1(), "Timer1");
    QCOMPARE(control<QLabel>(monitor, "Label1")->text(), control<ClockBox>(Form1(), "txtUTCTime")->text());
    QVERIFY(!control<QLabel>(monitor, "Label1")->text().isEmpty());
    QVERIFY(markedBeacons().isEmpty());
    QCOMPARE(control<QLabel>(monitor, "Label6")->text(), QString());
}

// Month first with "/" only where the region writes dates so; ISO 8601 elsewhere, in the main
// window and on the monitor alike.
void BeaconMonitorTest::utcDateFollowsTheRegionsOrder_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("utc");
    QTest::newRow("en_US") << "en_US"
                           << "3/5/2027  09:03:10";
    QTest::newRow("de_DE") << "de_DE"
                           << "2027-03-05  09:03:10";
    QTest::newRow("ja_JP") << "ja_JP"
                           << "2027-03-05  09:03:10";
}

void BeaconMonitorTest::utcDateFollowsTheRegionsOrder()
{
    QFETCH(QString, region);
    const ZoneForNow utc("UTC");
    const QLocale before;
    QLocale::setDefault(QLocale(region));
    open();
    QLocale::setDefault(before);
    const QDateTime moment(QDate(2027, 3, 5), QTime(9, 3, 10), Qt::UTC);
    env_->clock().set(moment);
    fire(Form1(), "Timer1");
    monitor_driver::tickAt(monitor_, env_->clock(), moment);
    QTEST(control<ClockBox>(Form1(), "txtUTCTime")->text(), "utc");
    QTEST(control<QLabel>(monitor_, "Label1")->text(), "utc");
}

void BeaconMonitorTest::beaconLabelsSitOnTheMapAsDesigned()
{
    BeaconMonitor *monitor = open();
    QCOMPARE(monitor->beaconLabels().size(), BeaconCount);
    for (const Beacon &beacon : beacons()) {
        const QString name = QStringLiteral("Beacon_") + beacon.caption;
        auto *label = monitor->findChild<QLabel *>(name);
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->text(), beacon.caption);
        QCOMPARE(label->toolTip(), beacon.tooltip);
        QCOMPARE(label->geometry(),
            QRect(beacon.position.x() / 15, beacon.position.y() / 15, beacon.position.width() / 15,
                beacon.position.height() / 15));
    }
    QVERIFY(monitor->findChild<QLabel *>(QStringLiteral("Beacon_RR90")));
    QCOMPARE(control<QLabel>(monitor, "Image1")->geometry().topLeft(), QPoint(3, 3));
    QCOMPARE(control<QLabel>(monitor, "Image1")->pixmap().size(), QSize(540, 349));
    // Buttons at the foot of the window, the check boxes and the focus sink out of sight below it.
    QCOMPARE(control<QPushButton>(monitor, "Command7")->geometry(), QRect(441, 357, 43, 23));
    QVERIFY(control<QCheckBox>(monitor, "Check1")->geometry().top() >= monitor->height());
    QVERIFY(control<QPushButton>(monitor, "Command1")->geometry().top() >= monitor->height());
}

void BeaconMonitorTest::marksOnlyTheExactCallSign_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("location");
    QTest::newRow("Russian call with letter O")
        << "RR9O" << QStringList {"Beacon_RR90"} << "Location: Russia";
    QTest::newRow("Russian call with digit zero") << "RR90" << QStringList {} << "Location: Canada";
    QTest::newRow("lower case") << "4u1un" << QStringList {} << "Location: Canada";
    QTest::newRow("trailing space") << "4U1UN " << QStringList {} << "Location: Canada";
    QTest::newRow("unknown call") << "N0CALL" << QStringList {} << "Location: Canada";
    QTest::newRow("Hawaii") << "KH6WO" << QStringList {"Beacon_KH6WO"} << "Location: Hawaii";
}

void BeaconMonitorTest::marksOnlyTheExactCallSign()
{
    QFETCH(QString, due);
    QFETCH(QStringList, marked);
    QFETCH(QString, location);
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:10 VE8AT\r\n0:00:20 " + due.toLatin1() + "\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(12, 0, 10));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_VE8AT")});

    tickAt(QTime(12, 0, 20));
    QCOMPARE(control<QLabel>(monitor, "Label3")->text(), due);
    QCOMPARE(markedBeacons(), marked);
    QCOMPARE(control<QLabel>(monitor, "Label6")->text(), location);
    for (const QString &name : marked)
        QCOMPARE(
            monitor->findChild<QLabel *>(name)->palette().color(QPalette::WindowText), QColor(Qt::black));
}

void BeaconMonitorTest::scheduleEntryFallsDueEveryHourInLocalTime()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:03:10 4U1UN\r\n0:03:20 VE8AT\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    for (int hour = 0; hour < 24; ++hour) {
        tickAt(QTime(hour, 3, 20));
        QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_VE8AT")});
        tickAt(QTime(hour, 3, 10, 600));
        QCOMPARE(control<QLabel>(monitor, "Label3")->text(), QStringLiteral("4U1UN"));
        QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_4U1UN")});
        QCOMPARE(control<QLabel>(monitor, "Label6")->text(), QStringLiteral("Location: United Nations"));
    }
    // Between entries the last one stays marked.
    tickAt(QTime(9, 3, 15));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_4U1UN")});
}

void BeaconMonitorTest::laterOfTwoItemsDueAtOnceWins()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:10 OH2B\r\n0:00:10 CS3B\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(12, 0, 10));
    QCOMPARE(control<QLabel>(monitor, "Label3")->text(), QStringLiteral("CS3B"));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_CS3B")});
}

void BeaconMonitorTest::secondTickOfTheSecondKeepsTheMark()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:10 OH2B\r\n0:00:20 CS3B\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(12, 0, 10));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
    // Half a second on the schedule check runs alone first: OH2B is due still and stays marked.
    env_->clock().set(QDateTime(Day, QTime(12, 0, 10, 500)));
    fire(monitor, "Timer1");
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
    tickAt(QTime(12, 0, 20));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_CS3B")});
}

void BeaconMonitorTest::beaconDueInTwoSlotsInARowIsMarkedAnew()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:10 OH2B\r\n0:00:20 OH2B\r\n0:00:30 CS3B\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(12, 0, 10));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
    tickAt(QTime(12, 0, 10, 500));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
    // Its next transmission: the mark goes out for one half-second tick and comes back.
    tickAt(QTime(12, 0, 20));
    QCOMPARE(markedBeacons(), QStringList());
    tickAt(QTime(12, 0, 20, 500));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
    // Another beacon is marked at once, as before.
    tickAt(QTime(12, 0, 30));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_CS3B")});
    // A single-line schedule: the same beacon an hour later is a new slot too.
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:10 OH2B\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(12, 0, 10));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
    tickAt(QTime(13, 0, 10));
    QCOMPARE(markedBeacons(), QStringList());
    tickAt(QTime(13, 0, 10, 500));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_OH2B")});
}

void BeaconMonitorTest::lateScheduleCheckMarksInTheSameHalfSecond_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<int>("lateMs");
    QTest::newRow("tracking, 40 ms late") << true << 40;
    QTest::newRow("tracking, 400 ms late") << true << 400;
    QTest::newRow("just chosen, 40 ms late") << false << 40;
}

void BeaconMonitorTest::lateScheduleCheckMarksInTheSameHalfSecond()
{
    QFETCH(bool, tracking);
    QFETCH(int, lateMs);
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:10 OH2B\r\n0:00:20 CS3B\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    if (tracking)
        tickAt(QTime(12, 0, 10));
    // The check runs late, after the moment the marking would have run in this half second: the
    // new beacon is marked by the check itself, not half a second later.
    env_->clock().set(QDateTime(Day, QTime(12, 0, 20).addMSecs(lateMs)));
    fire(monitor, "Timer1");
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_CS3B")});
    QVERIFY(control<WallClockTimer>(monitor, "Timer2")->isActive());
}

void BeaconMonitorTest::bandChoiceWaitsThenTracks()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:00 4U1UN\r\n0:00:10 VE8AT\r\n");
    writeSchedule(QStringLiteral("18.110.txt"), "0:00:10 4U1UN\r\n0:00:20 YV5B\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(8, 0, 0));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_4U1UN")});

    QTest::mouseClick(control<QPushButton>(monitor, "Command4"), Qt::LeftButton);
    // Waiting: the old mark gone, nothing marked, the new band's texts ready.
    QVERIFY(control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QVERIFY(!control<QLabel>(monitor, "Label2")->isVisibleTo(monitor));
    QCOMPARE(control<QLabel>(monitor, "Label2")->text(), QStringLiteral("Tracking 17 m Beacons"));
    QCOMPARE(control<QLabel>(monitor, "Label4")->text(), QStringLiteral("Tune to 18.110 cw"));
    QVERIFY(!control<WallClockTimer>(monitor, "Timer2")->isActive());
    QVERIFY(markedBeacons().isEmpty());
    QCOMPARE(control<QLabel>(monitor, "Label6")->text(), QStringLiteral("Location: United Nations"));
    QCOMPARE(control<QLabel>(monitor, "Label3")->text(), QStringLiteral("4U1UN"));
    QCOMPARE(control<QListWidget>(monitor, "List1")->count(), 2);
    QCOMPARE(control<QListWidget>(monitor, "List1")->item(0)->text(), QStringLiteral("0:00:10 - 4U1UN"));
    const QList<QCheckBox *> checks {control<QCheckBox>(monitor, "Check1"),
        control<QCheckBox>(monitor, "Check2"), control<QCheckBox>(monitor, "Check3"),
        control<QCheckBox>(monitor, "Check4"), control<QCheckBox>(monitor, "Check5")};
    const QList<QPushButton *> buttons {control<QPushButton>(monitor, "Command2"),
        control<QPushButton>(monitor, "Command4"), control<QPushButton>(monitor, "Command5"),
        control<QPushButton>(monitor, "Command6"), control<QPushButton>(monitor, "Command7")};
    for (int b = 0; b < 5; ++b) {
        QCOMPARE(checks.at(b)->isChecked(), b == 1);
        QCOMPARE(isGreen(buttons.at(b), QPalette::Button), b == 1);
    }

    // A tick with nothing due keeps waiting.
    tickAt(QTime(8, 0, 5));
    QVERIFY(control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QVERIFY(markedBeacons().isEmpty());

    // Tracking from the first hit.
    tickAt(QTime(8, 0, 10));
    QVERIFY(!control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QVERIFY(control<QLabel>(monitor, "Label2")->isVisibleTo(monitor));
    QVERIFY(control<WallClockTimer>(monitor, "Timer2")->isActive());
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_4U1UN")});
}

void BeaconMonitorTest::choosingTheSameBandAgainClearsTheMark()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("21.150.txt"), "0:00:00 ZS6DN\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command5"), Qt::LeftButton);
    tickAt(QTime(8, 0, 0));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_ZS6DN")});
    env_->clock().set(QDateTime(Day, QTime(8, 0, 10))); // its slot is over
    QTest::mouseClick(control<QPushButton>(monitor, "Command5"), Qt::LeftButton);
    QVERIFY(markedBeacons().isEmpty());
    QVERIFY(control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QCOMPARE(control<QLabel>(monitor, "Label6")->text(), QStringLiteral("Location: South Africa"));
    QCOMPARE(control<QListWidget>(monitor, "List1")->count(), 1);
    tickAt(QTime(9, 0, 0));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_ZS6DN")});
}

// The schedule tells who is on the air in the slot under way: a band choice marks that beacon at once,
// wherever in its ten seconds the choice falls; between entries it waits.
void BeaconMonitorTest::bandChoiceMarksTheBeaconOnTheAirAtOnce_data()
{
    QTest::addColumn<QTime>("chosenAt");
    QTest::addColumn<QString>("onAir");
    QTest::newRow("slot start") << QTime(8, 0, 10) << "Beacon_4U1UN";
    QTest::newRow("mid-slot") << QTime(8, 0, 15, 300) << "Beacon_4U1UN";
    QTest::newRow("last moment of the slot") << QTime(8, 0, 19, 999) << "Beacon_4U1UN";
    QTest::newRow("next hour's slot") << QTime(9, 0, 24) << "Beacon_YV5B";
    QTest::newRow("nothing due for ten seconds") << QTime(8, 0, 40) << "";
}

void BeaconMonitorTest::bandChoiceMarksTheBeaconOnTheAirAtOnce()
{
    QFETCH(QTime, chosenAt);
    QFETCH(QString, onAir);
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("18.110.txt"), "0:00:10 4U1UN\r\n0:00:20 YV5B\r\n0:00:30 4X6TU\r\n");
    env_->clock().set(QDateTime(Day, chosenAt));
    QTest::mouseClick(control<QPushButton>(monitor, "Command4"), Qt::LeftButton);
    const QStringList marked = onAir.isEmpty() ? QStringList() : QStringList {onAir};
    QCOMPARE(markedBeacons(), marked);
    QCOMPARE(control<QLabel>(monitor, "Label8")->isVisibleTo(monitor), onAir.isEmpty());
    QCOMPARE(control<QLabel>(monitor, "Label2")->isVisibleTo(monitor), !onAir.isEmpty());
    QCOMPARE(control<WallClockTimer>(monitor, "Timer2")->isActive(), !onAir.isEmpty());
    // The ticks that follow in the same second keep it marked.
    tickAt(chosenAt);
    QCOMPARE(markedBeacons(), marked);
}

// While a beacon is followed the monitor shows the band the rig is on: the followed beacon's during
// its turns, 14.100 between them; following ended, the band chosen again.
void BeaconMonitorTest::followingShowsTheFollowedBeaconsBand_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("onAir");
    QTest::addColumn<QTime>("nextSlot");
    QTest::addColumn<int>("nextBand");
    QTest::addColumn<QString>("nextOnAir");
    // 4U1UN opens the cycle: 14.100 in the slot at :00:00, 18.110 at :00:10 ... 28.200 at :00:40.
    QTest::newRow("20 m, then 17 m") << QTime(17, 0, 5) << 0 << "Beacon_4U1UN" << QTime(17, 0, 10) << 1
                                     << "Beacon_4U1UN";
    QTest::newRow("15 m, then 12 m") << QTime(17, 0, 25) << 2 << "Beacon_4U1UN" << QTime(17, 0, 30) << 3
                                     << "Beacon_4U1UN";
    QTest::newRow("10 m, then silent") << QTime(17, 0, 45) << 4 << "Beacon_4U1UN" << QTime(17, 0, 50) << 0
                                       << "Beacon_VK6RBP";
    QTest::newRow("silent, then its turn on 20 m")
        << QTime(17, 2, 55) << 0 << "Beacon_YV5B" << QTime(17, 3, 0) << 0 << "Beacon_4U1UN";
}

void BeaconMonitorTest::followingShowsTheFollowedBeaconsBand()
{
    QFETCH(QTime, at);
    QFETCH(int, band);
    QFETCH(QString, onAir);
    QFETCH(QTime, nextSlot);
    QFETCH(int, nextBand);
    QFETCH(QString, nextOnAir);
    BeaconMonitor *monitor = open();
    writeAllSchedules();
    env_->clock().set(QDateTime(Day, at));
    QTest::mouseClick(control<QPushButton>(monitor, "Command7"), Qt::LeftButton);
    QTest::mouseClick(monitor->findChild<QLabel *>(QStringLiteral("Beacon_4U1UN")), Qt::LeftButton);
    QCOMPARE(monitor->rig()->followed(), 0);
    expectShown(band, onAir);

    env_->clock().set(QDateTime(Day, nextSlot));
    fire(monitor, "slotTimer");
    tickAt(nextSlot);
    tickAt(nextSlot.addMSecs(500));
    expectShown(nextBand, nextOnAir);

    // Following ends: the band chosen, with the beacon on the air on it.
    QComboBox *follow = control<QComboBox>(monitor, "followBox");
    emit follow->activated(0);
    QCOMPARE(monitor->rig()->followed(), -1);
    const QStringList onTenMetres = monitor_driver::markedBeacons(monitor);
    QCOMPARE(onTenMetres.size(), 1);
    expectShown(4, onTenMetres.first());
}

void BeaconMonitorTest::missingScheduleFileIsReportedAndTheProgramGoesOn()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:00 4U1UN\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(8, 0, 0));

    QTest::mouseClick(control<QPushButton>(monitor, "Command6"), Qt::LeftButton);
    QVERIFY(control<QLabel>(monitor, "Label2")->isVisibleTo(monitor));
    QVERIFY(control<QLabel>(monitor, "Label2")->text().contains(QStringLiteral("24.930.txt")));
    QVERIFY(!control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QCOMPARE(control<QListWidget>(monitor, "List1")->count(), 0);
    QVERIFY(control<QCheckBox>(monitor, "Check4")->isChecked());
    QVERIFY(!isGreen(control<QPushButton>(monitor, "Command6"), QPalette::Button));
    QVERIFY(!isGreen(control<QPushButton>(monitor, "Command2"), QPalette::Button));
    QVERIFY(env_->host().calls.filter(QStringLiteral("message")).isEmpty());

    // The window keeps running and nothing is marked until another band is chosen.
    tickAt(QTime(9, 0, 0));
    QVERIFY(markedBeacons().isEmpty());
    QVERIFY(control<QLabel>(monitor, "Label2")->text().contains(QStringLiteral("24.930.txt")));
    env_->clock().set(QDateTime(Day, QTime(9, 0, 30)));
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(10, 0, 0));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_4U1UN")});
    QCOMPARE(control<QLabel>(monitor, "Label2")->text(), QStringLiteral("Tracking 20 m Beacons"));
}

void BeaconMonitorTest::fileWithBareLineFeedsMarksNothing()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("28.200.txt"), "0:00:40 4U1UN\n0:00:50 VE8AT\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command7"), Qt::LeftButton);
    QCOMPARE(control<QListWidget>(monitor, "List1")->count(), 1);
    tickAt(QTime(8, 0, 40));
    QVERIFY(!control<QLabel>(monitor, "Label8")->isVisibleTo(monitor));
    QCOMPARE(control<QLabel>(monitor, "Label3")->text(), QStringLiteral("4U1UN\n0:00:50 VE8AT\n"));
    QVERIFY(markedBeacons().isEmpty());
}

void BeaconMonitorTest::successIsHeldThreeSecondsThenLogEmptied()
{
    BeaconMonitor *monitor = open();
    control<WallClockTimer>(monitor, "Timer1")->stop(); // this test drives the ticks itself
    QListWidget *log = control<QListWidget>(Form1(), "List1");
    control<QLabel>(monitor, "Label5")->show();
    control<QTimer>(monitor, "Timer3")->start();
    syncSession().addLine(QStringLiteral("target: time.example"));
    syncSession().addLine(Success);
    fire(monitor, "Timer3");
    QCOMPARE(control<QLabel>(monitor, "Label5")->text(), Success);

    QElapsedTimer held;
    held.start();
    fire(monitor, "Timer1");
    QVERIFY(monitor->isHolding());
    QVERIFY(!control<QTimer>(monitor, "Timer3")->isActive());
    QVERIFY(control<QLabel>(monitor, "Label5")->isVisibleTo(monitor));
    QCOMPARE(log->count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(log->count() == 0, 6000);
    QVERIFY2(held.elapsed() >= 2900, qPrintable(QString::number(held.elapsed())));
    QVERIFY(!control<QLabel>(monitor, "Label5")->isVisibleTo(monitor));
    QVERIFY(!monitor->isHolding());
}

void BeaconMonitorTest::tickDuringHoldDoesNotStartAnotherHold()
{
    BeaconMonitor *monitor = open();
    control<WallClockTimer>(monitor, "Timer1")->stop();
    monitor->setSyncHoldSeconds(1.0);
    QListWidget *log = control<QListWidget>(Form1(), "List1");
    syncSession().addLine(Success);
    QElapsedTimer held;
    held.start();
    fire(monitor, "Timer1");
    QTest::qWait(700);
    QCOMPARE(log->count(), 1);
    fire(monitor, "Timer1"); // the log still ends with the success line
    QTRY_VERIFY_WITH_TIMEOUT(log->count() == 0, 3000);
    QVERIFY2(held.elapsed() < 1500, qPrintable(QString::number(held.elapsed())));
    // A sync started in the main window: the monitor's progress label never appears.
    QVERIFY(!control<QLabel>(monitor, "Label5")->isVisibleTo(monitor));
}

void BeaconMonitorTest::successLineFollowedByAnotherIsNoSuccess()
{
    BeaconMonitor *monitor = open();
    monitor->setSyncHoldSeconds(0.05);
    control<QTimer>(monitor, "Timer3")->start();
    syncSession().addLine(Success);
    syncSession().addLine(QStringLiteral("target: time.example"));
    fire(monitor, "Timer1");
    QVERIFY(!monitor->isHolding());
    QVERIFY(control<QTimer>(monitor, "Timer3")->isActive());
    QTest::qWait(150);
    QCOMPARE(control<QListWidget>(Form1(), "List1")->count(), 2);
}

void BeaconMonitorTest::failureLeavesTheErrorShowing()
{
    BeaconMonitor *monitor = open();
    monitor->setSyncHoldSeconds(0.05);
    control<QLabel>(monitor, "Label5")->show();
    control<QTimer>(monitor, "Timer3")->start();
    const QString error = QStringLiteral("error 10061: connection refused");
    for (const QString &line :
        {QStringLiteral("target: time.example"), QStringLiteral("opening connection"), error})
        syncSession().addLine(line);
    for (int tick = 0; tick < 3; ++tick) {
        fire(monitor, "Timer3");
        fire(monitor, "Timer1");
    }
    QTest::qWait(150);
    QCOMPARE(control<QLabel>(monitor, "Label5")->text(), error);
    QVERIFY(control<QLabel>(monitor, "Label5")->isVisibleTo(monitor));
    QVERIFY(control<QTimer>(monitor, "Timer3")->isActive());
    QCOMPARE(control<QListWidget>(Form1(), "List1")->count(), 3);
}

void BeaconMonitorTest::syncOutcomeIsShownWholeWithoutTheHint_data()
{
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QString>("shown");
    const QString hint
        = QStringLiteral("hint: this server may not offer the Time protocol; try \"Precise (NTP)\"");
    QTest::newRow("refused") << QStringList {QStringLiteral("   error received: Connection refused"),
        QStringLiteral("   error received: 10061"), QStringLiteral("sockets closed"), hint}
                             << QStringLiteral("error received: Connection refused");
    QTest::newRow("name not found") << QStringList {QStringLiteral("   error received: Host not found"),
        QStringLiteral("   error received: 11001"), QStringLiteral("sockets closed")}
                                    << QStringLiteral("error received: Host not found");
    QTest::newRow("not valid") << QStringList {QStringLiteral("   closing connection"),
        QStringLiteral("   sockets closed"), QStringLiteral("Time passed not valid. Clock not synchronised")}
                               << QStringLiteral("Time passed not valid. Clock not synchronised");
    QTest::newRow("setter refused") << QStringList {QStringLiteral("      calling SetSystemTime"),
        QStringLiteral("      clock not set: the system refused to set the clock: the request was not "
                       "authorised by an administrator"),
        QStringLiteral("SetSystemTime failed. Clock not synchronized")}
                                    << QStringLiteral("SetSystemTime failed. Clock not synchronized");
    QTest::newRow("long reason last") << QStringList {QStringLiteral("      calling SetSystemTime"),
        QStringLiteral("      clock not set: the system refused to set the clock: the request was not "
                       "authorised by an administrator")}
                                      << QStringLiteral("clock not set: the system refused to set the clock: "
                                                        "the request was not authorised by an administrator");
    QTest::newRow("success") << QStringList {QStringLiteral("      calling SetSystemTime"), Success}
                             << Success;
}

void BeaconMonitorTest::syncOutcomeIsShownWholeWithoutTheHint()
{
    QFETCH(QStringList, ending);
    QFETCH(QString, shown);
    BeaconMonitor *monitor = open();
    control<WallClockTimer>(monitor, "Timer1")->stop(); // a success would otherwise start its hold
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
    control<QLabel>(monitor, "Label5")->show();
    for (const QString &line :
        QStringList {QStringLiteral("target: time.example"), QStringLiteral("opening connection")} + ending)
        syncSession().addLine(line);
    fire(monitor, "Timer3");
    QLabel *label = control<QLabel>(monitor, "Label5");
    QCOMPARE(label->text(), shown);
    // Whole: the text's lines fit inside the label, the label inside the window, clear of the button.
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), flags, shown);
    QVERIFY2(label->contentsRect().contains(needed),
        qPrintable(QStringLiteral("%1 needs %2x%3 in %4x%5")
                       .arg(shown)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(label->width())
                       .arg(label->height())));
    QVERIFY(monitor->rect().contains(label->geometry()));
    QVERIFY(!label->geometry().intersects(control<QPushButton>(monitor, "Command3")->geometry()));
}

void BeaconMonitorTest::serveTime(QTcpServer &server, qint64 aheadSecs)
{
    // A time server of our own on the loopback address, the one the main window shows.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const qint64 now = env_->clock().now().toSecsSinceEpoch() + aheadSecs;
    connect(&server, &QTcpServer::newConnection, &server, [&server, now] {
        QTcpSocket *peer = server.nextPendingConnection();
        const quint32 seconds = quint32(now + 2208988800LL);
        char reply[4];
        qToBigEndian(seconds, reply);
        peer->write(reply, 4);
        peer->disconnectFromHost();
    });
    syncSession().timeClient()->setServerPort(server.serverPort());
    // Typed into the main window's box and ended with Enter: only then does a sync use it.
    auto *servers = control<QComboBox>(Form1(), "Combo1");
    servers->setEditText(QStringLiteral("127.0.0.1"));
    QTest::keyClick(servers->lineEdit(), Qt::Key_Return);
}

// A sync that sets nothing says why as well as how it ended: the line that gives the reason, then
// the last line.
void BeaconMonitorTest::timeSyncFailureShowsWhy_data()
{
    QTest::addColumn<qint64>("aheadSecs");
    QTest::addColumn<bool>("setterSucceeds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("setter refused")
        << qint64(10) << false
        << "clock not set: the request was not authorised by an administrator\n"
           "SetSystemTime failed. Clock not synchronized";
    QTest::newRow("step too far, the operator said no")
        << qint64(7200) << true
        << "the server is 2 h 0 min 0.5 s ahead of the PC clock: more than 1000 s\n"
           "Step refused. Clock not synchronized";
}

void BeaconMonitorTest::timeSyncFailureShowsWhy()
{
    QFETCH(qint64, aheadSecs);
    QFETCH(bool, setterSucceeds);
    QFETCH(QString, shown);
    BeaconMonitor *monitor = open();
    env_->host().clockSetterSucceeds = setterSucceeds;
    env_->host().clockRefusal = QStringLiteral("the request was not authorised by an administrator");
    env_->host().operatorSays = false;
    QTcpServer server;
    serveTime(server, aheadSecs);
    QTest::mouseClick(control<QPushButton>(monitor, "Command3"), Qt::LeftButton);
    QLabel *label = control<QLabel>(monitor, "Label5");
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), shown, 5000);
    fire(monitor, "Timer1");
    QVERIFY(!monitor->isHolding());
    QVERIFY(label->isVisibleTo(monitor));
    // Both lines whole, inside the window and clear of the button.
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    QVERIFY(label->contentsRect().contains(label->fontMetrics().boundingRect(label->contentsRect(), flags, shown)));
    QVERIFY(monitor->rect().contains(label->geometry()));
    QVERIFY(!label->geometry().intersects(control<QPushButton>(monitor, "Command3")->geometry()));
}

void BeaconMonitorTest::timeSyncFollowsTheExchangeToSuccess()
{
    BeaconMonitor *monitor = open();
    monitor->setSyncHoldSeconds(0.2);
    control<WallClockTimer>(monitor, "Timer1")->stop(); // this test drives the end of the display itself
    // Ten seconds past the PC clock's own moment, in whatever zone the suite runs: a step within the
    // limit that needs nobody's word (a clock the server agrees with is left alone).
    QTcpServer server;
    serveTime(server, 10);

    QTest::mouseClick(control<QPushButton>(monitor, "Command3"), Qt::LeftButton);
    QVERIFY(control<QTimer>(monitor, "Timer3")->isActive());
    QVERIFY(control<QLabel>(monitor, "Label5")->isVisibleTo(monitor));
    // Timer3 copies each new line of the main window's log until the success line ends it.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(monitor, "Label5")->text(), Success, 5000);
    fire(monitor, "Timer1");
    QVERIFY(monitor->isHolding());
    QVERIFY(!control<QTimer>(monitor, "Timer3")->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!control<QLabel>(monitor, "Label5")->isVisibleTo(monitor), 3000);
    QCOMPARE(control<QListWidget>(Form1(), "List1")->count(), 0);
    QVERIFY(env_->host().clockSetTo.has_value());
}

void BeaconMonitorTest::closingDuringHoldNeverBringsTheWindowBack()
{
    BeaconMonitor *monitor = open();
    monitor->setSyncHoldSeconds(0.2);
    syncSession().addLine(Success);
    control<QLabel>(monitor, "Label5")->show();
    fire(monitor, "Timer1");
    QVERIFY(monitor->isHolding());
    QPointer<BeaconMonitor> gone(monitor);
    monitor->close();
    QVERIFY(!Forms::instance().isLoaded(BeaconMonitor::Name));
    QTest::qWait(400);
    QVERIFY(gone.isNull());
    QVERIFY(!Forms::instance().existing(BeaconMonitor::Name));
    QCOMPARE(control<QListWidget>(Form1(), "List1")->count(), 1);
}

void BeaconMonitorTest::closingRestoresMainWindowAndReopensFresh()
{
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:00 4U1UN\r\n");
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    tickAt(QTime(8, 0, 0));
    control<QPushButton>(monitor, "Command3")->setFocus();
    env_->host().setMainWindowState(HostServices::MainWindowState::Minimised);
    QVERIFY(Form1()->windowState() & Qt::WindowMinimized);

    WallClockTimer *timer1 = control<WallClockTimer>(monitor, "Timer1");
    WallClockTimer *timer2 = control<WallClockTimer>(monitor, "Timer2");
    monitor->close();
    QVERIFY(!timer1->isActive());
    QVERIFY(!timer2->isActive());
    QCOMPARE(env_->host().calls.last(), QStringLiteral("restore"));
    QVERIFY(!(Form1()->windowState() & Qt::WindowMinimized));

    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    QVERIFY(monitor_ && monitor_ != monitor);
    QCOMPARE(control<QLabel>(monitor_, "Label2")->text(), QStringLiteral("Select Beacons to track below."));
    QCOMPARE(control<QListWidget>(monitor_, "List1")->count(), 0);
    QVERIFY(!isGreen(control<QPushButton>(monitor_, "Command2"), QPalette::Button));
    QVERIFY(markedBeacons().isEmpty());
}

void BeaconMonitorTest::linkMinimisesMainWindowAndOpensProjectPage()
{
    BeaconMonitor *monitor = open();
    QCOMPARE(control<ClickableLabel>(monitor, "Label9")->toolTip(), lookup::beaconProjectAddress());
    QVERIFY(lookup::beaconProjectAddress().endsWith(QStringLiteral("/beacons.html")));
    QTest::mouseClick(control<ClickableLabel>(monitor, "Label9"), Qt::LeftButton);
    QCOMPARE(env_->host().calls,
        (QStringList {QStringLiteral("minimise"), QStringLiteral("open ") + lookup::beaconProjectAddress()}));
}

QTEST_MAIN(BeaconMonitorTest)
#include "beaconmonitortest.moc"

void BeaconMonitorTest::coloredButtonsShowTheirColourExactly_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("chooseIt");
    QTest::addColumn<QColor>("face");
    QTest::newRow("chosen band") << "Command2" << true << QColor(0x00, 0xFF, 0x00);
    QTest::newRow("other band") << "Command4" << true << QColor(0xC0, 0xC0, 0xC0);
    QTest::newRow("Time Sync.") << "Command3" << false << QColor(0xE0, 0xE0, 0xE0);
}

void BeaconMonitorTest::coloredButtonsShowTheirColourExactly()
{
    QFETCH(QString, button);
    QFETCH(bool, chooseIt);
    QFETCH(QColor, face);
    BeaconMonitor *monitor = open();
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:00 4U1UN\r\n");
    if (chooseIt)
        QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    auto *shown = monitor->findChild<QPushButton *>(button);
    QVERIFY(shown);

    // The face, inside the edge, is the colour itself from top to bottom, no shading or gradient;
    // only the caption covers part of it.
    const QImage drawn = shown->grab().toImage();
    const QRect inside = drawn.rect().adjusted(3, 3, -3, -3);
    QCOMPARE(drawn.pixelColor(inside.center().x(), inside.top()), face);
    QCOMPARE(drawn.pixelColor(inside.center().x(), inside.bottom()), face);
    QVERIFY(rendering::shareOf(drawn, inside, face) > 0.4);

    // Pressed, it looks pressed; with the focus, it shows a mark.
    shown->setDown(true);
    QVERIFY(shown->grab().toImage() != drawn);
    shown->setDown(false);
    monitor->activateWindow();
    shown->setFocus();
    QTRY_VERIFY(shown->hasFocus());
    const QImage focused = shown->grab().toImage();
    QVERIFY(focused != drawn);
    QCOMPARE(focused.pixelColor(inside.center().x(), inside.top()), face);
}

void BeaconMonitorTest::bandButtonsAreBold()
{
    registerBundledFonts();
    BeaconMonitor *monitor = open();
    const QFont font = control<QPushButton>(monitor, "Command2")->font();
    QVERIFY(font.bold());
    QVERIFY2(rendering::inkOf(font, QStringLiteral("20 m"))
            > 1.2 * rendering::inkOf(rendering::regular(font), QStringLiteral("20 m")),
        "bold draws like regular");
}
