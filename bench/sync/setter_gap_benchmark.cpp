// The longest the UI thread goes without a tick while a clock change waits for authorisation: a
// fake systemd-timedated on a private bus answers SetTime only after some seconds, as when the
// authorisation prompt stays open, and a 1 ms timer's largest interval between ticks is taken
// until the answer. Beside it, the same timer over the same span with nothing waiting.
// The direct setter is a stand-in refusing with EPERM: the real clock is never set.
// Run: setter_gap_benchmark [seconds the answer takes, default 10]
#include "bench_support.h"
#include "fake_timedated.h"
#include "platform_clock.h"
#include "private_bus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// Ticks a 1 ms timer and keeps the largest interval between two ticks.
class GapMeter
{
public:
    GapMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            longestNs_ = std::max(longestNs_, sinceTick_.nsecsElapsed());
            sinceTick_.restart();
        });
        sinceTick_.start();
        timer_.start();
    }
    [[nodiscard]] double longestMs() const { return double(longestNs_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestNs_ = 0;
};

// Runs the event loop until `done` says so, or for at most limitMs.
void runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int answerAfterMs = (argc > 1 ? std::atoi(argv[1]) : 10) * 1000;

    PrivateBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.error()));
        return 1;
    }
    FakeTimedated timedated;
    timedated.answerAfterMs = answerAfterMs;
    if (!timedated.registerOn(bus.connect(QStringLiteral("timedated")))) {
        std::fprintf(stderr, "cannot register the fake timedated\n");
        return 1;
    }
    TimedatedClock clock(bus.connect(QStringLiteral("program")), [](const ClockChange &) { return EPERM; });

    double floorMs = 0;
    {
        GapMeter meter;
        QTimer span;
        span.setSingleShot(true);
        span.start(answerAfterMs);
        runUntil([&span] { return !span.isActive(); }, answerAfterMs + 1000);
        floorMs = meter.longestMs();
    }

    std::optional<ClockChangeResult> answer;
    GapMeter meter;
    clock.change(ClockChange::stepBy(1'000'000), &app,
        [&answer](const ClockChangeResult &result) { answer = result; });
    runUntil([&answer] { return answer.has_value(); }, answerAfterMs + 30'000);
    const double gapMs = meter.longestMs();
    if (!answer || !answer->set || timedated.setTimeCalls.size() != 1) {
        std::fprintf(stderr, "the clock change was not answered as set\n");
        return 1;
    }
    bench::result("setter_gap_ms", gapMs);
    bench::result("setter_gap_floor_ms", floorMs);
    return 0;
}
