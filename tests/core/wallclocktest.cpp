#include "fixed_clock.h"
#include "wall_clock.h"

#include <QTest>
#include <QTimeZone>

#include <chrono>

namespace {

std::int64_t systemNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The wall clock's two readings: the time of day for the displays, and nanoseconds for setting the
// clock from a server, which must come from the same clock, real or stand-in.
class WallClockTest : public QObject
{
    Q_OBJECT
private slots:
    void theSystemClockReadsRealTimeToTheNanosecond()
    {
        const WallClock clock;
        QVERIFY(clock.isSystemClock());
        bool finerThanMilliseconds = false;
        for (int i = 0; i < 5; ++i) {
            const std::int64_t before = systemNs();
            const std::int64_t reading = clock.nowNs();
            const std::int64_t after = systemNs();
            QVERIFY2(before <= reading && reading <= after, qPrintable(QString::number(reading)));
            finerThanMilliseconds = finerThanMilliseconds || reading % 1'000'000 != 0;
        }
        QVERIFY(finerThanMilliseconds);
    }

    void aStandInGivesItsOwnMomentInNanoseconds()
    {
        // 2026-12-13 01:00:00.250 UTC, whatever zone the clock's moment is given in.
        FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(6, 45, 0, 250), QTimeZone("Asia/Kathmandu")));
        QVERIFY(!clock.isSystemClock());
        QCOMPARE(clock.nowNs(), 1'797'123'600'250'000'000);
        clock.advance(1500);
        QCOMPARE(clock.nowNs(), 1'797'123'601'750'000'000);
    }
};

QTEST_GUILESS_MAIN(WallClockTest)
#include "wallclocktest.moc"
