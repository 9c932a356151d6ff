// Starts the program (or, built as bare_probe, a bare Qt Widgets window of the same size) and
// reports the moment the window's first frame has been painted, with the memory used by then:
//   PAINTED <CLOCK_MONOTONIC ns> <peak resident KiB> <private (anonymous) resident KiB>
// and ends at once. The benchmark driver notes the time it started the process.
//
// bare_probe --text shows one line of text in the bare window; bare_probe --clock runs the least a
// Qt clock can do (the reference for the main window's idle cost).
// bare_probe --timer-floor <seconds> also serves as the reference for the clock's timing: a bare
// precise Qt timer aimed at each wall-clock second, reporting how late it fires.
#include "bench_support.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#ifdef SPARVANE_PROGRAM
#include "main_window.h"
#include "program.h"
#endif

#include <cstdlib>

namespace {

// Sees the first paint of any widget in the window, then reports once that frame is complete.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget *window)
        : window_(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window_) {
            seen_ = true;
            // Queued: runs after the whole frame has been painted and put on screen.
            QMetaObject::invokeMethod(this, &FirstFrame::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::printf("PAINTED %lld %lld %lld\n", static_cast<long long>(bench::monotonicNs()),
            static_cast<long long>(bench::peakResidentKiB()),
            static_cast<long long>(bench::statusKiB(QStringLiteral("self"), "RssAnon:")));
        std::fflush(stdout);
        std::_Exit(0);
    }

    QWidget *window_;
    bool seen_ = false;
};

#ifndef SPARVANE_PROGRAM
// A precise single-shot timer aimed at every wall-clock second; prints each lateness in ms.
int timerFloor(int seconds)
{
    std::vector<double> lateness;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    const auto aim = [&timer] {
        const qint64 now = bench::realtimeNs();
        const qint64 toBoundary = 1'000'000'000 - now % 1'000'000'000;
        timer.start(static_cast<int>((toBoundary + 999'999) / 1'000'000));
    };
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        const qint64 late = bench::realtimeNs() % 1'000'000'000;
        lateness.push_back(late < 500'000'000 ? double(late) / 1e6 : 0.0);
        if (int(lateness.size()) >= seconds)
            QCoreApplication::quit();
        else
            aim();
    });
    aim();
    QCoreApplication::exec();
    std::printf("FLOOR");
    for (double ms : lateness)
        std::printf(" %.3f", ms);
    std::printf("\n");
    return 0;
}

// The least a Qt clock can do: one label showing the date and time, set every second.
int bareClock()
{
    QLabel clock;
    clock.resize(202, 40);
    clock.show();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &clock, [&clock] {
        clock.setText(QDateTime::currentDateTime().toString(QStringLiteral("M/d/yyyy h:mm:ss AP")));
    });
    tick.start(1000);
    return QApplication::exec();
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    const qint64 entered = bench::monotonicNs();
#ifdef SPARVANE_PROGRAM
    prepareDisplayConnection();
#endif
    QApplication app(argc, argv);
    const qint64 applicationMade = bench::monotonicNs();
#ifdef SPARVANE_PROGRAM
    QWidget *window = startProgram(app);
    // Where the time goes, for whoever looks into the start-up.
    if (qEnvironmentVariableIsSet("STARTUP_STAGES"))
        std::fprintf(stderr, "main entered %lld, QApplication made %lld, program started %lld\n",
            static_cast<long long>(entered), static_cast<long long>(applicationMade),
            static_cast<long long>(bench::monotonicNs()));
#else
    if (argc > 2 && qstrcmp(argv[1], "--timer-floor") == 0)
        return timerFloor(std::atoi(argv[2]));
    if (argc > 1 && qstrcmp(argv[1], "--clock") == 0)
        return bareClock();
    auto *window = new QWidget;
    window->resize(202, 189); // the main window's size
    window->setWindowTitle(QStringLiteral("bare"));
    // --text: one line of text as well, which brings up the font system as any window with text must.
    if (argc > 1 && qstrcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("12/12/2026 10:38:11 PM"), window))->move(10, 10);
    window->show();
    if (qEnvironmentVariableIsSet("STARTUP_STAGES"))
        std::fprintf(stderr, "main entered %lld, QApplication made %lld, window shown %lld\n",
            static_cast<long long>(entered), static_cast<long long>(applicationMade),
            static_cast<long long>(bench::monotonicNs()));
#endif
    FirstFrame firstFrame(window);
    return QApplication::exec();
}
