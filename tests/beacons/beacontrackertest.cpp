#include "beacon_tracker.h"
#include "zone_for_now.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

const QDate Day(2004, 7, 16);

QDateTime at(int hour, int minute, int second, int msec = 0)
{
    return QDateTime(Day, QTime(hour, minute, second, msec));
}

} // namespace

// The tracker behind the beacon monitor, with no window: which beacon is due at a given local time.
class BeaconTrackerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        QFile file(schedule());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two items due at 03:10: the later one counts.
        file.write("0:03:10 4U1UN\r\n0:03:10 VE8AT\r\n0:03:20 W6WX\r\n");
    }

    void startsWithNoBand()
    {
        BeaconTracker tracker;
        QCOMPARE(tracker.status(), BeaconTracker::Status::Start);
        QCOMPARE(tracker.band(), -1);
        QVERIFY(!tracker.check(at(12, 3, 10)));
        QVERIFY(tracker.dueCall().isEmpty());
    }

    void followsTheScheduleInEveryHour()
    {
        BeaconTracker tracker;
        QVERIFY(tracker.chooseBand(2, schedule()));
        QCOMPARE(tracker.status(), BeaconTracker::Status::Waiting);
        QCOMPARE(tracker.items().size(), 3);
        QVERIFY(!tracker.check(at(0, 3, 9, 500)));
        QCOMPARE(tracker.status(), BeaconTracker::Status::Waiting);

        QVERIFY(tracker.check(at(0, 3, 10)));
        QCOMPARE(tracker.dueCall(), QStringLiteral("VE8AT"));
        QCOMPARE(tracker.status(), BeaconTracker::Status::Tracking);
        // Half a second on, the same beacon is still due: nothing new to mark.
        QVERIFY(!tracker.check(at(0, 3, 10, 500)));
        QVERIFY(tracker.check(at(0, 3, 20)));
        QCOMPARE(tracker.dueCall(), QStringLiteral("W6WX"));
        // An hour later the same minute and second fall due again.
        QVERIFY(tracker.check(at(1, 3, 10)));
        QCOMPARE(tracker.dueCall(), QStringLiteral("VE8AT"));
    }

    void theSameBeaconInTheNextSlotIsANewSlot()
    {
        QFile file(schedule());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("0:03:10 4U1UN\r\n0:03:20 4U1UN\r\n");
        file.close();
        BeaconTracker tracker;
        QVERIFY(tracker.chooseBand(0, schedule()));
        QVERIFY(tracker.check(at(5, 3, 10)));
        QVERIFY(!tracker.check(at(5, 3, 10, 500)));
        QVERIFY(tracker.check(at(5, 3, 20)));
        QCOMPARE(tracker.dueCall(), QStringLiteral("4U1UN"));
        QVERIFY(!tracker.check(at(5, 3, 20, 999)));
    }

    // The beacon on the air at a few instants on PCs in India (UTC+5:30) and Nepal (UTC+5:45), worked
    // out by hand. The three-line schedule tells the PC's local minute from UTC's; the committed band
    // schedules repeat every three minutes, so there the zones agree, as the real beacons do.
    void beaconOnTheAirInHalfAndQuarterHourZones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("call");
        const QString small = QStringLiteral("small");
        const QString band20 = QStringLiteral(BEACON_RESOURCES "/14.100.txt");
        const QString band17 = QStringLiteral(BEACON_RESOURCES "/18.110.txt");
        const auto utc = [](int h, int m, int s) { return QDateTime(Day, QTime(h, m, s), QTimeZone::utc()); };
        QTest::newRow("UTC, 12:00:10") << QByteArray("UTC") << small << utc(12, 0, 10) << "4U1UN";
        QTest::newRow("India, 17:30:10") << QByteArray("Asia/Kolkata") << small << utc(12, 0, 10) << "VE8AT";
        QTest::newRow("Nepal, 17:45:10") << QByteArray("Asia/Kathmandu") << small << utc(12, 0, 10) << "W6WX";
        // 12:01:30 UTC is 17:31:30 in India: slot 189 of the hour, 189 = 10 x 18 + 9, the tenth
        // beacon on 14.100 MHz; on 18.110 MHz each beacon comes one slot later, so the ninth.
        QTest::newRow("India, 17:31:30, 14.100")
            << QByteArray("Asia/Kolkata") << band20 << utc(12, 1, 30) << "4S7B";
        QTest::newRow("India, 17:31:30, 18.110")
            << QByteArray("Asia/Kolkata") << band17 << utc(12, 1, 30) << "VR2B";
        // 00:01:40 UTC is 05:46:40 in Nepal: slot 280 = 15 x 18 + 10, the eleventh beacon.
        QTest::newRow("Nepal, 05:46:40, 14.100")
            << QByteArray("Asia/Kathmandu") << band20 << utc(0, 1, 40) << "ZS6DN";
        QTest::newRow("Nepal, 05:46:40, 18.110")
            << QByteArray("Asia/Kathmandu") << band17 << utc(0, 1, 40) << "4S7B";
    }
    void beaconOnTheAirInHalfAndQuarterHourZones()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, file);
        QFETCH(QDateTime, moment);
        QFETCH(QString, call);
        if (file == u"small") {
            file = schedule();
            QFile small(file);
            QVERIFY(small.open(QIODevice::WriteOnly | QIODevice::Truncate));
            small.write("0:00:10 4U1UN\r\n0:30:10 VE8AT\r\n0:45:10 W6WX\r\n");
        }
        ZoneForNow pinned(zone);
        BeaconTracker tracker;
        QVERIFY(tracker.chooseBand(0, file));
        QVERIFY(tracker.check(moment));
        QCOMPARE(tracker.dueCall(), call);
    }

    void choosingABandAgainWaitsAfresh()
    {
        BeaconTracker tracker;
        QVERIFY(tracker.chooseBand(0, schedule()));
        QVERIFY(tracker.check(at(9, 3, 20)));
        QVERIFY(tracker.chooseBand(0, schedule()));
        QCOMPARE(tracker.status(), BeaconTracker::Status::Waiting);
        QVERIFY(tracker.dueCall().isEmpty());
        QVERIFY(tracker.check(at(9, 3, 20, 500)));
        QCOMPARE(tracker.dueCall(), QStringLiteral("W6WX"));
    }

    void aMissingScheduleTracksNothing()
    {
        BeaconTracker tracker;
        QVERIFY(!tracker.chooseBand(4, dir_.filePath(QStringLiteral("28.200.txt"))));
        QCOMPARE(tracker.status(), BeaconTracker::Status::NoSchedule);
        QCOMPARE(tracker.band(), 4);
        QVERIFY(tracker.items().isEmpty());
        QVERIFY(!tracker.check(at(0, 3, 10)));
    }

    void aHoldEndsOnceAndIsNotRestarted()
    {
        BeaconTracker tracker;
        QSignalSpy ended(&tracker, &BeaconTracker::holdEnded);
        tracker.hold(0.1);
        QVERIFY(tracker.isHolding());
        QTest::qWait(60);
        tracker.hold(0.1); // a second success line seen during the hold
        QVERIFY(ended.wait(1000));
        QVERIFY(!tracker.isHolding());
        QTest::qWait(100);
        QCOMPARE(ended.count(), 1);

        tracker.hold(0.05);
        tracker.cancelHold();
        QTest::qWait(100);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!tracker.isHolding());
    }

private:
    [[nodiscard]] QString schedule() const { return dir_.filePath(QStringLiteral("21.150.txt")); }

    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(BeaconTrackerTest)
#include "beacontrackertest.moc"
