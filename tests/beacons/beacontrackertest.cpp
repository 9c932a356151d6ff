#include "beacon_tracker.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
