/*
 * Feeds the beacon monitor schedule files that hold binary bytes, huge lines, huge line counts or
 * more than MaxScheduleFileBytes. It checks that the window stays loaded, that Label2 reports
 * either tracking or refusal, and that a good schedule written afterwards is still followed. Each
 * row writes its bytes to 14.100.txt in a fresh TestEnvironment's folder and clicks Command2 to
 * make the monitor read it. It then drives the half-second ticks by hand through monitor_driver at
 * chosen times of day. The performance rows time the band choice and twenty ticks over 100,000
 * items against wall-clock bounds.
 */
#include "beacon_monitor_form.h"
#include "beacon_table.h"
#include "main_window.h"
#include "monitor_driver.h"
#include "schedule.h"
#include "test_environment.h"
#include "wall_clock_timer.h"
#include "window_controls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The beacon monitor given schedule files that are not schedules: binary data, huge lines, huge
// line counts, files over the size limit. The window must go on working and its ticks stay cheap.
class HostileSchedulesTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void bandChoiceSurvivesHostileFile_data();
    void bandChoiceSurvivesHostileFile();
    void ticksStayCheapWithManyItems_data();
    void ticksStayCheapWithManyItems();

private:
    void openWithSchedule(const QByteArray &text);
    void tickAt(const QTime &time);
    [[nodiscard]] QStringList markedBeacons() const;

    // Holds the fixed clock and the folder for one row; openWithSchedule replaces it and cleanup
    // releases it.
    std::unique_ptr<TestEnvironment> env_;
    // Not owned: it points at the window the form registry loaded, and is only cleared here.
    BeaconMonitor *monitor_ = nullptr;
};

namespace {
// Every tick falls on this day at different hours, yet every schedule line starts with hour 0. The
// expected marks show that only minutes and seconds are matched: 0:00:10 VE8AT falls due at
// 17:00:10.
const QDate Day(2004, 7, 16);
// Label2's text when the file is rejected whole; it names the file openWithSchedule writes.
const QString Refused = QStringLiteral("Cannot read schedule 14.100.txt");
const QString Tracking = QStringLiteral("Tracking 20 m Beacons");

// The whole literal, NULs included.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the NUL the compiler appends, so N - 1 keeps embedded NULs and drops only that last
    // one. A QByteArray built from a bare const char* would stop at the first NUL. For
    // bytes("\0\0\n") N is 4 and the array holds 3 bytes.
    return QByteArray(text, N - 1);
}

QByteArray allByteValues()
{
    // The 256 values 0x00 to 0xFF once each, in order; char(b) may be negative for b above 127,
    // but the stored byte is the same.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}
} // namespace

void HostileSchedulesTest::cleanup()
{
    // Cleared before the environment is released; openWithSchedule sets both again for the next
    // row.
    monitor_ = nullptr;
    env_.reset();
}

void HostileSchedulesTest::openWithSchedule(const QByteArray &text)
{
    // A fresh environment on every call, its clock at 17:03:09; tickAt later moves the clock to
    // whatever moment a row needs.
    env_ = std::make_unique<TestEnvironment>(QDateTime(Day, QTime(17, 3, 9)));
    loadMainWindow();
    defineBeaconMonitor();
    monitor_ = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    // A failed QVERIFY returns only from this helper, so the calling test function carries on
    // after it.
    QVERIFY(monitor_);
    QFile file(QDir(env_->folder()).filePath(QStringLiteral("14.100.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The whole file is written before the click, and the size compare catches a short write of
    // the multi-megabyte rows.
    QCOMPARE(file.write(text), text.size());
    file.close();
    // Command2 is the 14.100 band, whose schedule is 14.100.txt, so this click is what reads the
    // file.
    QTest::mouseClick(control<QPushButton>(monitor_, "Command2"), Qt::LeftButton);
}

void HostileSchedulesTest::tickAt(const QTime &time)
{
    monitor_driver::tickAt(monitor_, env_->clock(), QDateTime(Day, time));
}

QStringList HostileSchedulesTest::markedBeacons() const
{
    return monitor_driver::markedBeacons(monitor_);
}

void HostileSchedulesTest::bandChoiceSurvivesHostileFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QTime>("tick");
    QTest::addColumn<QString>("status"); // Label2 after the tick
    QTest::addColumn<QStringList>("marked");

    // 256 × 64 = 16,384 bytes, so CR, LF and NUL each occur 64 times among arbitrary bytes.
    const QByteArray binary = allByteValues().repeated(64);
    // The entry follows a lone CR after 0xFF, so it is found only if a lone CR ends a line.
    QTest::newRow("every byte value, then an entry")
        << binary + "\r0:00:10 VE8AT\r\n"
        << QTime(17, 0, 10) << Tracking << QStringList {"Beacon_VE8AT"};
    QTest::newRow("every byte value alone") << binary << QTime(17, 0, 10) << Tracking << QStringList {};
    QTest::newRow("NULs, lone LFs and CRs around an entry")
        << bytes("\0\0\n\n\r\r\n\n\r0:00:20 W6WX\r\0\r") << QTime(3, 0, 20) << Tracking
        << QStringList {"Beacon_W6WX"};
    // A NUL after the call sign spoils the entry: nothing is marked, though Label2 still reads
    // Tracking.
    QTest::newRow("NUL inside the call sign")
        << bytes("0:00:20 W6WX\0\r\n") << QTime(3, 0, 20) << Tracking << QStringList {};
    // 1 << 20 is 1,048,576. The row holds one over-long line before the entry, a million empty
    // lines after it and a megabyte of NULs. The row still expects Tracking, so the total is under
    // the limit.
    QTest::newRow("1 MB lines between entries")
        << QByteArray(1 << 20, 'x') + "\r\n0:00:30 KH6WO\r\n" + QByteArray(1 << 20, '\n') + "\r\n"
            + QByteArray(1 << 20, '\0')
        << QTime(9, 0, 30) << Tracking << QStringList {"Beacon_KH6WO"};
    // Due at the tick, but the call sign matches no beacon label.
    QTest::newRow("1 MB call sign falls due, names nothing")
        << "0:00:30 " + QByteArray(1 << 20, 'K') << QTime(9, 0, 30) << Tracking << QStringList {};
    // Exactly MaxScheduleFileBytes bytes, each a carriage return, and the row expects Refused
    // rather than Tracking.
    QTest::newRow("a line end for every byte up to the size limit is refused")
        << QByteArray(MaxScheduleFileBytes, '\r') << QTime(9, 0, 40) << Refused << QStringList {};
    // 20 << 20 is 20,971,520 spaces after a well-formed start, all on one line.
    QTest::newRow("one 20 MB line is refused")
        << "0:00:40 ZL6B" + QByteArray(20 << 20, ' ') << QTime(9, 0, 40) << Refused << QStringList {};
}

void HostileSchedulesTest::bandChoiceSurvivesHostileFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QTime, tick);
    QFETCH(QString, status);
    QFETCH(QStringList, marked);

    openWithSchedule(text);
    // The second tick is 500 ms later, the monitor's own cadence, and the marks are read after
    // both.
    tickAt(tick);
    tickAt(tick.addMSecs(500));
    // However hostile the file, the form must still be loaded.
    QVERIFY(Forms::instance().isLoaded(BeaconMonitor::Name));
    QCOMPARE(control<QLabel>(monitor_, "Label2")->text(), status);
    QCOMPARE(markedBeacons(), marked);
    // On refusal List1 must be empty, so nothing from the rejected file was kept.
    if (status == Refused)
        QCOMPARE(control<QListWidget>(monitor_, "List1")->count(), 0);

    // A proper schedule afterwards is followed as usual.
    QFile file(QDir(env_->folder()).filePath(QStringLiteral("14.100.txt")));
    // Truncate removes the hostile bytes entirely, even the 20 MB row's.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("0:00:50 CS3B\r\n");
    file.close();
    QTest::mouseClick(control<QPushButton>(monitor_, "Command2"), Qt::LeftButton);
    // One row shows the earlier items were replaced by the reread, not added to.
    QCOMPARE(control<QListWidget>(monitor_, "List1")->count(), 1);
    // 1:00:50 lies in a different hour from the row's tick, yet the 0:00:50 entry is due then.
    tickAt(QTime(1, 0, 50));
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_CS3B")});
}

void HostileSchedulesTest::ticksStayCheapWithManyItems_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QTime>("start");

    // Every second of the hour in turn; of the lines due at one second the last names 4U1UN.
    QByteArray everySecond;
    // For i up to 99,999, minutes i / 60 % 60 and seconds i % 60 go round the hour about 27.8
    // times. Lines from i = 96,400 on name 4U1UN, so for every second the last line names 4U1UN.
    // For example, i = 99,999 gives 0:46:39 4U1UN.
    for (int i = 0; i < 100'000; ++i)
        everySecond += QStringLiteral("0:%1:%2 %3\r\n")
                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .arg(i < 100'000 - 3600 ? QStringLiteral("VE8AT") : QStringLiteral("4U1UN"))
                           .toLatin1();
    QTest::newRow("100,000 lines, every second in turn") << everySecond << QTime(5, 59, 55);
    // 99,999 VE8AT lines and a final 4U1UN line with no line end, all at 0:00:00; ticks from
    // 11:59:55 cross that second.
    QTest::newRow("100,000 lines due at once, the last wins")
        << QByteArray("0:00:00 VE8AT\r\n").repeated(99'999) + "0:00:00 4U1UN" << QTime(11, 59, 55);
}

void HostileSchedulesTest::ticksStayCheapWithManyItems()
{
    QFETCH(QByteArray, text);
    QFETCH(QTime, start);

    QElapsedTimer loading;
    // The time covers all of openWithSchedule, window creation included, not just the parse.
    loading.start();
    openWithSchedule(text);
    const qint64 loadMs = loading.elapsed();
    // Duplicates are kept: each of the 100,000 lines becomes an item.
    QCOMPARE(control<QListWidget>(monitor_, "List1")->count(), 100'000);

    qint64 worstTickMs = 0;
    // 20 ticks at 500 ms span start to start + 9.5 s, crossing the hour in both rows.
    for (int tick = 0; tick < 20; ++tick) {
        QElapsedTimer ticking;
        ticking.start();
        tickAt(start.addMSecs(500 * tick));
        // Only the slowest tick is kept, so a single costly tick fails the bound.
        worstTickMs = qMax(worstTickMs, ticking.elapsed());
    }
    QCOMPARE(markedBeacons(), QStringList {QStringLiteral("Beacon_4U1UN")});
    // Logged before the bounds are checked, so the timings appear even when a check fails.
    qInfo("band choice %lld ms, slowest tick %lld ms", loadMs, worstTickMs);
    // Generous bounds: a tick that takes steps for every item, or a load that takes seconds, misses.
    QVERIFY2(worstTickMs < 50, qPrintable(QStringLiteral("tick took %1 ms").arg(worstTickMs)));
    QVERIFY2(loadMs < 3000, qPrintable(QStringLiteral("band choice took %1 ms").arg(loadMs)));
}

QTEST_MAIN(HostileSchedulesTest)
#include "hostileschedulestest.moc"
