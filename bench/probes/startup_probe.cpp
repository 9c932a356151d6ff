// Starts the program (or, built as bare_probe, a bare Qt Widgets window of the same size) and
// reports the moment the window's first frame has been painted, with the memory used by then:
//   PAINTED <CLOCK_MONOTONIC ns> <peak resident KiB> <private (anonymous) resident KiB>
// and ends at once. The benchmark driver notes the time it started the process.
//
// bare_probe --text shows one line of text in the bare window; bare_probe --controls shows the main
// window's controls as Qt's own widgets (same places, fonts and pictures, none of the program's code),
// the least any window of that design costs; bare_probe --clock runs the least a Qt clock can do (the
// reference for the main window's idle cost).
// bare_probe --timer-floor <seconds> also serves as the reference for the clock's timing: a bare
// precise Qt timer aimed at each wall-clock second, reporting how late it fires.
#include "bench_support.h"
#ifndef SPARVANE_PROGRAM
#include "font_folders.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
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

// The main window's controls as plain Qt widgets, placed in pixels (twips / 15) as the program places
// them: the frames, the tile and the clock picture, eight lines of text, seven buttons, the check box,
// the call-sign box and the two time boxes, in the bundled Tahoma and its stand-ins.
void addDesignedControls(QWidget *window)
{
    for (const QString &folder : bundledFontFolders()) {
        const QString tahoma = folder + QLatin1String("/tahoma.ttf");
        if (QFileInfo::exists(tahoma))
            QFontDatabase::addApplicationFont(tahoma);
    }
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(
        QStringLiteral("Small Fonts"), {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    const auto font = [](const char *family, qreal size, bool bold = false, bool underline = false) {
        QFont font {QLatin1String(family)};
        font.setPointSizeF(size);
        font.setBold(bold);
        font.setUnderline(underline);
        return font;
    };
    const QString pictures = QStringLiteral(SPARVANE_PICTURES);
    auto *tile = new QLabel(window);
    tile->setPixmap(QPixmap(pictures + QLatin1String("/tile.png")));
    tile->setScaledContents(true);
    tile->setGeometry(0, 1, 205, 189);
    for (const QRect box : {QRect(3, 3, 196, 86), QRect(169, 40, 25, 26), QRect(3, 92, 196, 51),
             QRect(7, 117, 70, 22), QRect(82, 117, 52, 22), QRect(137, 117, 58, 22), QRect(3, 145, 196, 25)}) {
        auto *frame = new QFrame(window);
        frame->setFrameStyle(QFrame::Box);
        frame->setGeometry(box);
    }
    struct Text
    {
        const char *text;
        QRect place;
        QFont font;
    };
    for (const Text &text : {Text {"Local Time:", {9, 6, 81, 17}, font("Tahoma", 8.25, true)},
             Text {"HamCall DX Spots", {79, 5, 91, 13}, font("Tahoma", 8.25, false, true)},
             Text {"Tropospheric Ducting Forecast", {14, 38, 160, 14}, font("Tahoma", 8.25, false, true)},
             Text {"Auto Time Sync", {88, 53, 81, 13}, font("Tahoma", 8.25)},
             Text {"UTC Time:", {11, 54, 75, 17}, font("Tahoma", 8.25, true)},
             Text {"Call Sign Search:", {9, 97, 124, 15}, font("Tahoma", 8.25, true)},
             Text {"QRZ", {82, 121, 53, 18}, font("Tahoma", 8.25, true)},
             Text {"www.qth.com", {3, 172, 109, 13}, font("Tahoma", 8.25, false, true)}}) {
        auto *label = new QLabel(QLatin1String(text.text), window);
        label->setGeometry(text.place);
        label->setFont(text.font);
    }
    struct Button
    {
        const char *caption;
        QRect place;
    };
    for (const Button &button : {Button {"?", {178, 5, 18, 14}}, Button {"Log Book", {10, 120, 65, 17}},
             Button {"Search", {140, 120, 53, 17}}, Button {"NCDXF Beacon Monitor", {6, 148, 191, 20}},
             Button {"Locatron", {116, 172, 52, 16}}, Button {"T", {171, 172, 12, 16}},
             Button {"G", {185, 172, 12, 16}}}) {
        auto *push = new QPushButton(QLatin1String(button.caption), window);
        push->setGeometry(button.place);
        push->setFont(font("Tahoma", 8.25, true));
    }
    auto *check = new QCheckBox(window);
    check->setGeometry(72, 53, 13, 12);
    check->setFont(font("Small Fonts", 6.75));
    auto *call = new QLineEdit(QStringLiteral("N0CALL"), window);
    call->setGeometry(104, 95, 90, 18);
    call->setFont(font("Tahoma", 9, true));
    call->setAlignment(Qt::AlignCenter);
    auto *clock = new QLabel(window);
    clock->setPixmap(QPixmap(pictures + QLatin1String("/clock.png")));
    clock->setScaledContents(true);
    clock->setGeometry(170, 42, 24, 23);
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[place, time] :
        {std::pair {QRect(7, 19, 189, 18), now}, std::pair {QRect(6, 67, 189, 17), now.toUTC()}}) {
        auto *frame = new QFrame(window);
        frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        frame->setGeometry(place);
        auto *box = new QLabel(time.toString(QStringLiteral("M/d/yyyy h:mm:ss AP")), frame);
        box->setGeometry(frame->contentsRect());
        box->setFont(font("Verdana", 9, true));
    }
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
    if (argc > 1 && qstrcmp(argv[1], "--controls") == 0)
        addDesignedControls(window);
    window->show();
    if (qEnvironmentVariableIsSet("STARTUP_STAGES"))
        std::fprintf(stderr, "main entered %lld, QApplication made %lld, window shown %lld\n",
            static_cast<long long>(entered), static_cast<long long>(applicationMade),
            static_cast<long long>(bench::monotonicNs()));
#endif
    FirstFrame firstFrame(window);
    return QApplication::exec();
}
