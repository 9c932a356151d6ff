#include "wall_clock_timer.h"

#include <QTest>

class WallClockTimerTest : public QObject
{
    Q_OBJECT

private slots:
    void ticksJustAfterTheNextBoundary_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("lag");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("wait");

        const qint64 second = 1'100'000'000'000; // a whole second since the epoch
        QTest::newRow("on the boundary waits for the lag") << 1000 << 3 << second << 3;
        QTest::newRow("just after the tick waits a whole interval") << 1000 << 3 << second + 3 << 1000;
        QTest::newRow("late in the second") << 1000 << 3 << second + 999 << 4;
        QTest::newRow("half-second timer, first half") << 500 << 2 << second + 100 << 402;
        QTest::newRow("half-second timer, second half") << 500 << 2 << second + 600 << 402;
        QTest::newRow("later timer at the same boundary") << 500 << 6 << second + 100 << 406;
    }

    void ticksJustAfterTheNextBoundary()
    {
        QFETCH(int, interval);
        QFETCH(int, lag);
        QFETCH(qint64, now);
        const WallClockTimer timer(interval, lag);
        QTEST(timer.msecsToNextTick(now), "wait");
    }
};

QTEST_GUILESS_MAIN(WallClockTimerTest)
#include "wallclocktimertest.moc"
