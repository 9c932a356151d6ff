// Runs every benchmark and prints one table: each figure beside the reference measured in the same
// run, the ratio of the two, the goal and whether it is met. Looks for the benchmark programs
// beside itself; starts its own X display (Xvfb) when one is installed, else runs offscreen.
// Run: sparvane_bench [--quick] [--only <part>[,<part>...]]
// (--quick: fewer rounds and a 20-second live run, for a try-out; --only: just those parts, their rows
// alone in the table: startup, first-open, live, clock, map, load, sync, setter, accuracy, logbook,
// rig, hearing, listening)
#include "bench_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Figures = std::map<QString, double>;
using SampleSets = std::map<QString, std::vector<double>>;

QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// "RESULT key value" and "SAMPLES key v..." lines of a benchmark's output.
void parse(const QByteArray &output, Figures &figures, SampleSets &samples)
{
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() == 3 && words[0] == "RESULT")
            figures[QString::fromLatin1(words[1])] = words[2].toDouble();
        else if (words.size() >= 2 && words[0] == "SAMPLES")
            for (qsizetype i = 2; i < words.size(); ++i)
                samples[QString::fromLatin1(words[1])].push_back(words[i].toDouble());
    }
}

// What a process has used so far, every thread: CPU time in ns (the scheduler's own count), and how
// many times a thread went to sleep, each one a later wake-up (voluntary context switches).
struct Usage
{
    qint64 cpuNs = 0;
    qint64 sleeps = 0;
};
std::optional<Usage> usageOf(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return std::nullopt;
    Usage total;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total.cpuNs += stat.readAll().split(' ').value(0).toLongLong();
        total.sleeps += bench::statusKiB(
            QStringLiteral("%1/task/%2").arg(pid).arg(task), "voluntary_ctxt_switches:");
    }
    return total;
}

// A private X display for the windows, when Xvfb is installed. It does not reset when its last client
// leaves (-noreset): otherwise each start-up probe's exit would make it reset (and run xkbcomp again),
// and the next probe would wait for that inside QApplication, hiding its own work behind the wait.
class Display
{
public:
    Display()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int number = 90; number < 130; ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            server_.start(xvfb,
                {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
            server_.waitForStarted();
            for (int wait = 0; wait < 50 && server_.state() == QProcess::Running; ++wait) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                    name_ = QStringLiteral(":%1").arg(number);
                    return;
                }
                QThread::msleep(100);
            }
            server_.kill();
            server_.waitForFinished();
        }
    }
    ~Display()
    {
        server_.terminate();
        server_.waitForFinished(3000);
    }

    [[nodiscard]] bool available() const { return !name_.isEmpty(); }
    [[nodiscard]] QString name() const { return name_; }
    // The environment for a program that shows windows on this display (offscreen without one).
    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (available()) {
            env.insert(QStringLiteral("DISPLAY"), name_);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        return env;
    }

private:
    QProcess server_;
    QString name_;
};

// Runs a benchmark program to its end and collects its figures; false when it failed.
bool runToEnd(const QString &path, const QStringList &arguments, const QProcessEnvironment &env,
    Figures &figures, SampleSets &samples, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(path, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s did not finish in time\n", qPrintable(path));
        return false;
    }
    parse(process.readAllStandardOutput(), figures, samples);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit code %d)\n", qPrintable(path), process.exitCode());
        return false;
    }
    return true;
}

// Start-up to first paint and the memory held by then, for the program and the bare window,
// alternating; medians, under keys that end in the given suffix.
void measureStartUp(
    const QProcessEnvironment &environment, const QString &suffix, int rounds, Figures &figures)
{
    // The program, the bare window, the bare window with one line of text, and the bare window with
    // the main window's controls as Qt's own widgets.
    constexpr int Probes = 4;
    std::vector<double> ms[Probes], kib[Probes], privateKib[Probes];
    const QString probes[Probes]
        = {program("startup_probe"), program("bare_probe"), program("bare_probe"), program("bare_probe")};
    const QStringList arguments[Probes] = {{}, {}, {QStringLiteral("--text")}, {QStringLiteral("--controls")}};
    for (int round = 0; round < rounds + 1; ++round) { // the first round warms the file cache
        for (int which = 0; which < Probes; ++which) {
            QProcess probe;
            probe.setProcessEnvironment(environment);
            const qint64 start = bench::monotonicNs();
            probe.start(probes[which], arguments[which]);
            if (!probe.waitForFinished(30'000)) {
                probe.kill();
                probe.waitForFinished();
                continue;
            }
            const QList<QByteArray> words = probe.readAllStandardOutput().simplified().split(' ');
            if (round == 0 || words.size() != 4 || words[0] != "PAINTED")
                continue;
            ms[which].push_back(double(words[1].toLongLong() - start) / 1e6);
            kib[which].push_back(words[2].toDouble());
            privateKib[which].push_back(words[3].toDouble());
        }
    }
    figures[QStringLiteral("startup_ms") + suffix] = bench::median(ms[0]);
    figures[QStringLiteral("startup_bare_ms") + suffix] = bench::median(ms[1]);
    figures[QStringLiteral("startup_kib") + suffix] = bench::median(kib[0]);
    figures[QStringLiteral("startup_bare_kib") + suffix] = bench::median(kib[1]);
    figures[QStringLiteral("startup_text_ms") + suffix] = bench::median(ms[2]);
    figures[QStringLiteral("startup_text_kib") + suffix] = bench::median(kib[2]);
    figures[QStringLiteral("startup_controls_ms") + suffix] = bench::median(ms[3]);
    figures[QStringLiteral("startup_controls_kib") + suffix] = bench::median(kib[3]);
    figures[QStringLiteral("startup_private_kib") + suffix] = bench::median(privateKib[0]);
    figures[QStringLiteral("startup_bare_private_kib") + suffix] = bench::median(privateKib[1]);
}

// The first open of the monitor, the Log Book and the sync panel, each in a program just started
// (first_open_probe): medians, as "first_open_<which>_ms".
void measureFirstOpen(const QProcessEnvironment &environment, int rounds, Figures &figures)
{
    for (const char *which : {"monitor", "logbook", "sync"}) {
        Figures each;
        std::vector<double> ms;
        const QString key = QStringLiteral("first_open_%1_ms").arg(QLatin1String(which));
        SampleSets ignored;
        for (int round = 0; round < rounds + 1; ++round) { // the first round warms the file cache
            each.clear();
            if (runToEnd(program("first_open_probe"), {QLatin1String(which)}, environment, each, ignored, 30'000)
                && round > 0 && each.count(key) != 0)
                ms.push_back(each[key]);
        }
        if (!ms.empty())
            figures[key] = bench::median(ms);
    }
}

// Starts a benchmark process on the display, its errors passed through.
void startOn(QProcess &process, const Display &display, const QString &path, const QStringList &arguments)
{
    process.setProcessEnvironment(display.environment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(path, arguments);
}

// `xclock -update 1` on the display, when there is one to show it.
void startXclock(QProcess &xclock, const Display &display)
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("xclock"));
    if (display.available() && !path.isEmpty())
        startOn(xclock, display, path, {QStringLiteral("-update"), QStringLiteral("1")});
}

// CPU used by each process over a span, and its wake-ups, read at its start and at its end.
class CpuSpan
{
public:
    void begin(std::initializer_list<const QProcess *> processes)
    {
        for (const QProcess *process : processes)
            start_[process] = {usageOf(process->processId()), bench::monotonicNs()};
    }
    [[nodiscard]] std::optional<double> msOf(const QProcess &process) const
    {
        const auto span = spanOf(process);
        return span ? std::optional<double>(double(span->first.cpuNs) / 1e6) : std::nullopt;
    }
    [[nodiscard]] std::optional<double> wakeUpsPerSecondOf(const QProcess &process) const
    {
        const auto span = spanOf(process);
        return span && span->second > 0
            ? std::optional<double>(double(span->first.sleeps) * 1e9 / double(span->second))
            : std::nullopt;
    }

private:
    // What the process used since begin(), and over how many ns.
    [[nodiscard]] std::optional<std::pair<Usage, qint64>> spanOf(const QProcess &process) const
    {
        const auto start = start_.find(&process);
        const std::optional<Usage> end = usageOf(process.processId());
        if (start == start_.end() || !start->second.first || !end)
            return std::nullopt;
        const Usage &begun = *start->second.first;
        return std::pair {Usage {end->cpuNs - begun.cpuNs, end->sleeps - begun.sleeps},
            bench::monotonicNs() - start->second.second};
    }

    std::map<const QProcess *, std::pair<std::optional<Usage>, qint64>> start_;
};

void store(Figures &figures, const char *key, std::optional<double> value)
{
    if (value)
        figures[QString::fromLatin1(key)] = *value;
}

// The program left running (the clock, and the beacon monitor following a band) beside
// `xclock -update 1` on the same display: CPU over the first cpuSeconds, timing over
// timingSeconds beside a bare timer, then the 3-second hold after a synchronisation.
void measureLiveRun(const Display &display, int settleSeconds, int timingSeconds, int cpuSeconds,
    Figures &figures, SampleSets &samples)
{
    QProcess probe, xclock, floor;
    startXclock(xclock, display);
    startOn(probe, display, program("live_probe"),
        {QString::number(settleSeconds), QString::number(timingSeconds), QStringLiteral("--hold")});

    QEventLoop loop;
    QByteArray output;
    CpuSpan cpu;
    QObject::connect(&probe, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray more = probe.readAllStandardOutput();
        output += more;
        if (!more.contains("MEASURING"))
            return;
        cpu.begin({&probe, &xclock});
        startOn(floor, display, program("bare_probe"),
            {QStringLiteral("--timer-floor"), QString::number(timingSeconds)});
        QTimer::singleShot(cpuSeconds * 1000, &loop, [&] {
            store(figures, "idle_cpu_ms", cpu.msOf(probe));
            store(figures, "idle_xclock_cpu_ms", cpu.msOf(xclock));
        });
    });
    QObject::connect(&probe, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot((settleSeconds + timingSeconds + 60) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    output += probe.readAllStandardOutput();
    parse(output, figures, samples);
    if (probe.state() != QProcess::NotRunning || probe.exitCode() != 0)
        std::fprintf(stderr, "live_probe failed\n");
    probe.kill();
    xclock.kill();
    floor.waitForFinished(10'000);
    parse(floor.readAllStandardOutput().replace("FLOOR", "SAMPLES floor"), figures, samples);
    probe.waitForFinished();
    xclock.waitForFinished();
}

// The main window alone beside `xclock -update 1` and the least Qt clock, at the same time: a clock
// against a clock, CPU over cpuSeconds.
void measureClockAlone(const Display &display, int settleSeconds, int cpuSeconds, Figures &figures)
{
    QProcess probe, xclock, bareClock;
    startXclock(xclock, display);
    startOn(bareClock, display, program("bare_probe"), {QStringLiteral("--clock")});
    probe.setStandardOutputFile(QProcess::nullDevice());
    startOn(probe, display, program("live_probe"),
        {QString::number(settleSeconds), QString::number(cpuSeconds + 5), QStringLiteral("--clock-only")});
    QEventLoop loop;
    CpuSpan cpu;
    QTimer::singleShot(settleSeconds * 1000, &loop, [&] { cpu.begin({&probe, &xclock, &bareClock}); });
    QTimer::singleShot((settleSeconds + cpuSeconds) * 1000, &loop, [&] {
        store(figures, "idle_clock_cpu_ms", cpu.msOf(probe));
        store(figures, "idle_clock_xclock_cpu_ms", cpu.msOf(xclock));
        store(figures, "idle_bare_clock_cpu_ms", cpu.msOf(bareClock));
        store(figures, "idle_clock_wakeups", cpu.wakeUpsPerSecondOf(probe));
        store(figures, "idle_bare_clock_wakeups", cpu.wakeUpsPerSecondOf(bareClock));
        loop.quit();
    });
    loop.exec();
    for (QProcess *process : {&probe, &xclock, &bareClock}) {
        process->kill();
        process->waitForFinished();
    }
}

// The monitor with its propagation map (home set, the path drawn to each beacon, the shading once a
// minute) beside the same monitor with the map as before, at the same time: CPU over cpuSeconds.
void measureMapCpu(const Display &display, int settleSeconds, int cpuSeconds, Figures &figures)
{
    QProcess withMap, plain;
    for (const auto &[process, flag] :
        {std::pair {&withMap, "--map-home"}, std::pair {&plain, "--plain-map"}}) {
        process->setStandardOutputFile(QProcess::nullDevice());
        startOn(*process, display, program("live_probe"),
            {QString::number(settleSeconds), QString::number(cpuSeconds + 5), QLatin1String(flag)});
    }
    QEventLoop loop;
    CpuSpan cpu;
    QTimer::singleShot(settleSeconds * 1000, &loop, [&] { cpu.begin({&withMap, &plain}); });
    QTimer::singleShot((settleSeconds + cpuSeconds) * 1000, &loop, [&] {
        store(figures, "map_cpu_ms", cpu.msOf(withMap));
        store(figures, "plain_map_cpu_ms", cpu.msOf(plain));
        loop.quit();
    });
    loop.exec();
    for (QProcess *process : {&withMap, &plain}) {
        process->kill();
        process->waitForFinished();
    }
}

// The beacon mark under load: the program tracking a band while a busy loop runs on every core, beside
// a bare timer under the same load. Samples are kept as "loaded_<key>".
void measureUnderLoad(const Display &display, int settleSeconds, int timingSeconds, SampleSets &samples)
{
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int core = 0; core < QThread::idealThreadCount(); ++core) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    QProcess probe, floor;
    startOn(probe, display, program("live_probe"),
        {QString::number(settleSeconds), QString::number(timingSeconds)});
    QEventLoop loop;
    QByteArray output;
    QObject::connect(&probe, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray more = probe.readAllStandardOutput();
        output += more;
        if (more.contains("MEASURING"))
            startOn(floor, display, program("bare_probe"),
                {QStringLiteral("--timer-floor"), QString::number(timingSeconds)});
    });
    QObject::connect(&probe, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot((settleSeconds + timingSeconds + 60) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    output += probe.readAllStandardOutput();
    Figures ignored;
    parse(output.replace("SAMPLES ", "SAMPLES loaded_"), ignored, samples);
    probe.kill();
    floor.waitForFinished(10'000);
    parse(floor.readAllStandardOutput().replace("FLOOR", "SAMPLES loaded_floor"), ignored, samples);
    for (const auto &process : busy) {
        process->kill();
        process->waitForFinished();
    }
    probe.waitForFinished();
}

QString machine(const Display &display)
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly))
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    double memoryGiB = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly))
        memoryGiB = meminfo.readLine().simplified().split(' ').value(1).toDouble() / 1048576.0;
    return QStringLiteral("%1, %2 cores, %3 GiB; %4 (kernel %5); Qt %6; display: %7")
        .arg(cpu)
        .arg(QThread::idealThreadCount())
        .arg(qRound(memoryGiB))
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()),
            display.available() ? QStringLiteral("Xvfb ") + display.name() : QStringLiteral("offscreen"));
}

// The table.
class Table
{
public:
    // Rows without a figure are left out (a run of some parts only).
    bool measuredOnly = false;

    // A figure beside its reference; the goal is met when check says so (no check: nothing to meet).
    void row(const QString &figure, std::optional<double> value, const QString &unit,
        std::optional<double> reference, const QString &referenceName, const QString &goal,
        const std::function<bool(double, double)> &check = {})
    {
        const auto number = [&](std::optional<double> v) {
            return v && !std::isnan(*v)
                ? QString::number(*v, 'f', *v < 10 ? 2 : (*v < 100 ? 1 : 0)) + QLatin1Char(' ') + unit
                : QStringLiteral("n/a");
        };
        if (measuredOnly && (!value || std::isnan(*value)))
            return;
        const bool both
            = value && reference && !std::isnan(*value) && !std::isnan(*reference) && *reference > 0;
        const QString ratio
            = both ? QString::number(*value / *reference, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
        QString met = QStringLiteral("-");
        if (check && value && !std::isnan(*value))
            met = check(*value, reference.value_or(std::nan(""))) ? QStringLiteral("yes")
                                                                  : QStringLiteral("NO");
        std::printf("%-44s %12s  %12s  %-26s %7s  %-18s %s\n", qPrintable(figure), qPrintable(number(value)),
            qPrintable(number(reference)), qPrintable(referenceName), qPrintable(ratio), qPrintable(goal),
            qPrintable(met));
    }
    void header()
    {
        std::printf("%-44s %12s  %12s  %-26s %7s  %-18s %s\n", "Figure", "Sparvane", "Reference",
            "(reference is)", "Ratio", "Goal", "Met");
        std::printf("%s\n", QByteArray(140, '-').constData());
    }
};

std::optional<double> find(const Figures &figures, const char *key)
{
    const auto at = figures.find(QString::fromLatin1(key));
    return at == figures.end() ? std::nullopt : std::optional<double>(at->second);
}

std::optional<double> percentileOf(const SampleSets &samples, const char *key, double share)
{
    const auto at = samples.find(QString::fromLatin1(key));
    return at == samples.end() || at->second.empty()
        ? std::nullopt
        : std::optional<double>(bench::percentile(at->second, share));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QStringList only
        = onlyAt > 0 ? arguments.value(onlyAt + 1).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    const auto wanted = [&only](const char *part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    const int startupRounds = quick ? 4 : 15;
    const int cpuSeconds = quick ? 20 : 60;
    const int timingSeconds = quick ? 20 : 100;

    Display display;
    Figures figures;
    SampleSets samples;
    std::printf(
        "Sparvane benchmarks, %s\n", qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)));
    std::printf("machine: %s\n\n", qPrintable(machine(display)));
    std::fflush(stdout);

    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (wanted("startup")) {
        std::fprintf(stderr, "start-up (%d rounds each)...\n", startupRounds);
        // On the display, and offscreen, where no display server's share hides the program's own.
        measureStartUp(display.environment(), QString(), startupRounds, figures);
        measureStartUp(offscreen, QStringLiteral("_offscreen"), startupRounds, figures);
    }
    if (wanted("first-open")) {
        std::fprintf(stderr, "first open of the monitor, the Log Book and the sync panel...\n");
        measureFirstOpen(display.environment(), quick ? 3 : 7, figures);
    }
    if (wanted("live")) {
        std::fprintf(stderr, "live run (%d s)...\n", 5 + timingSeconds);
        measureLiveRun(display, 5, timingSeconds, cpuSeconds, figures, samples);
    }
    if (wanted("clock")) {
        std::fprintf(stderr, "the main window alone (%d s)...\n", 5 + cpuSeconds);
        measureClockAlone(display, 5, cpuSeconds, figures);
    }
    if (wanted("map")) {
        std::fprintf(
            stderr, "the monitor's map with and without the sun and the path (%d s)...\n", 5 + cpuSeconds);
        measureMapCpu(display, 5, cpuSeconds, figures);
        runToEnd(program("shading_benchmark"), {QString::number(quick ? 20 : 60)}, offscreen, figures, samples,
            60'000);
    }
    if (wanted("load")) {
        std::fprintf(stderr, "beacon marking with every core busy (%d s)...\n", 5 + timingSeconds);
        measureUnderLoad(display, 5, timingSeconds, samples);
    }
    if (wanted("sync")) {
        std::fprintf(stderr, "clock synchronisation...\n");
        runToEnd(program("sync_benchmark"), {QString::number(quick ? 5 : 21)}, offscreen, figures, samples,
            120'000);
    }
    if (wanted("setter")) {
        std::fprintf(stderr, "clock change awaiting authorisation (%d s)...\n", quick ? 3 : 10);
        runToEnd(program("setter_gap_benchmark"), {QString::number(quick ? 3 : 10)}, offscreen, figures, samples,
            60'000);
    }
    if (wanted("accuracy")) {
        // Each server is asked at most once every 4 s, across runs too: the rounds wait their turn.
        std::fprintf(stderr, "clock accuracy after a synchronisation (about %d s)...\n", quick ? 60 : 180);
        runToEnd(program("accuracy_benchmark"),
            {QString::number(quick ? 1 : 3), QString::number(quick ? 4 : 10)}, offscreen, figures, samples,
            420'000);
    }
    if (wanted("logbook")) {
        std::fprintf(stderr, "log book...\n");
        runToEnd(program("logbook_benchmark"), {}, offscreen, figures, samples, 300'000);
    }
    if (wanted("rig")) {
        const int rigSeconds = quick ? 30 : 120;
        std::fprintf(stderr, "rig following a beacon through rigctld (%d s)...\n", rigSeconds);
        runToEnd(program("rig_follow_benchmark"), {QString::number(rigSeconds)}, offscreen, figures, samples,
            (rigSeconds + 60) * 1000);
    }
    if (wanted("hearing")) {
        const int hearingSlots = quick ? 100 : 300;
        std::fprintf(
            stderr, "hearing the beacons in generated recordings (%d slots a figure)...\n", hearingSlots);
        runToEnd(program("hearing_benchmark"), {QString::number(hearingSlots)}, offscreen, figures, samples,
            600'000);
    }
    if (wanted("listening")) {
        const int liveSeconds = quick ? 6 : 12;
        std::fprintf(stderr, "listening live through a PulseAudio null sink (%d s a phase)...\n", liveSeconds);
        runToEnd(program("live_hearing_benchmark"), {QString::number(liveSeconds)}, offscreen, figures,
            samples, (4 * liveSeconds + 120) * 1000);
    }

    const auto atMost = [](double factor) {
        return [factor](double v, double r) { return !std::isnan(r) && v <= factor * r; };
    };
    const auto under = [](double limit) { return [limit](double v, double) { return v < limit; }; };
    const auto noMore = [](double limit) { return [limit](double v, double) { return v <= limit; }; };
    Table table;
    table.measuredOnly = !only.isEmpty();
    table.header();
    const QString bare = QStringLiteral("bare Qt window");
    const auto mib
        = [](std::optional<double> kib) { return kib ? std::optional<double>(*kib / 1024) : std::nullopt; };
    for (const auto &[suffix, where] :
        {std::pair {"", display.available() ? "Xvfb" : "offscreen"}, std::pair {"_offscreen", "offscreen"}}) {
        if (!display.available() && *suffix)
            continue;
        const auto key = [suffix](const char *name) { return QByteArray(name) + suffix; };
        table.row(QStringLiteral("Start-up to first paint, %1 (median)").arg(QLatin1String(where)),
            find(figures, key("startup_ms").constData()), QStringLiteral("ms"),
            find(figures, key("startup_bare_ms").constData()), bare, QStringLiteral("<= 1.3x"), atMost(1.3));
        table.row(QStringLiteral("Peak memory at first paint, %1").arg(QLatin1String(where)),
            mib(find(figures, key("startup_kib").constData())), QStringLiteral("MiB"),
            mib(find(figures, key("startup_bare_kib").constData())), bare, QStringLiteral("<= 1.25x"),
            atMost(1.25));
        // Most of the resident memory is library code, shared with every Qt program; this is the
        // program's own.
        table.row(QStringLiteral("  of it private (not shared)"),
            mib(find(figures, key("startup_private_kib").constData())), QStringLiteral("MiB"),
            mib(find(figures, key("startup_bare_private_kib").constData())), bare, QString());
        // Beside a bare window with one line of text: what is left once the font system is up.
        const QString withText = QStringLiteral("bare window + 1 label");
        table.row(QStringLiteral("  the same start-up"), find(figures, key("startup_ms").constData()),
            QStringLiteral("ms"), find(figures, key("startup_text_ms").constData()), withText,
            QStringLiteral("<= 1.1x"), atMost(1.1));
        table.row(QStringLiteral("  the same peak memory"),
            mib(find(figures, key("startup_kib").constData())), QStringLiteral("MiB"),
            mib(find(figures, key("startup_text_kib").constData())), withText, QString());
        // The least the design itself costs: its controls as Qt's own widgets, with none of the
        // program's code; first beside the bare window (the floor under the goals above), then
        // under the program.
        const QString controls = QStringLiteral("its controls, plain Qt");
        table.row(QStringLiteral("  its controls alone, plain Qt: start-up"),
            find(figures, key("startup_controls_ms").constData()), QStringLiteral("ms"),
            find(figures, key("startup_bare_ms").constData()), bare, QString());
        table.row(QStringLiteral("  its controls alone, plain Qt: peak memory"),
            mib(find(figures, key("startup_controls_kib").constData())), QStringLiteral("MiB"),
            mib(find(figures, key("startup_bare_kib").constData())), bare, QString());
        table.row(QStringLiteral("  the program's start-up beside them"), find(figures, key("startup_ms").constData()),
            QStringLiteral("ms"), find(figures, key("startup_controls_ms").constData()), controls, QString());
        table.row(QStringLiteral("  the program's peak memory beside them"),
            mib(find(figures, key("startup_kib").constData())), QStringLiteral("MiB"),
            mib(find(figures, key("startup_controls_kib").constData())), controls, QString());
    }
    // What a window puts off until it is first wanted, paid when it opens; beside a whole bare window
    // brought up from nothing.
    for (const auto &[which, label] : {std::pair {"monitor", "the beacon monitor"},
             std::pair {"logbook", "the Log Book"}, std::pair {"sync", "the sync panel"}}) {
        const QByteArray key = QByteArray("first_open_") + which + "_ms";
        table.row(QStringLiteral("First open of %1 to first paint (median)").arg(QLatin1String(label)),
            find(figures, key.constData()), QStringLiteral("ms"), find(figures, "startup_bare_ms"), bare,
            QStringLiteral("< 150 ms"), under(150));
    }
    table.row(QStringLiteral("CPU over %1 s: clock + monitor tracking").arg(cpuSeconds),
        find(figures, "idle_cpu_ms"), QStringLiteral("ms"), find(figures, "idle_xclock_cpu_ms"),
        QStringLiteral("xclock -update 1"), QStringLiteral("<= 1.0x"), atMost(1.0));
    table.row(QStringLiteral("CPU over %1 s: the main window alone").arg(cpuSeconds),
        find(figures, "idle_clock_cpu_ms"), QStringLiteral("ms"), find(figures, "idle_clock_xclock_cpu_ms"),
        QStringLiteral("xclock -update 1"), QStringLiteral("<= 1.0x"), atMost(1.0));
    table.row(QStringLiteral("  the same"), find(figures, "idle_clock_cpu_ms"), QStringLiteral("ms"),
        find(figures, "idle_bare_clock_cpu_ms"), QStringLiteral("a Qt label set each second"),
        QStringLiteral("<= 1.15x"), atMost(1.15));
    // Every thread's sleeps over the same span; each one ends in a wake-up.
    table.row(QStringLiteral("Wake-ups per second: the main window alone"), find(figures, "idle_clock_wakeups"),
        QStringLiteral("/s"), find(figures, "idle_bare_clock_wakeups"),
        QStringLiteral("a Qt label set each second"), QStringLiteral("<= 4 /s"), noMore(4));
    table.row(QStringLiteral("CPU over %1 s: monitor with the grey line and path").arg(cpuSeconds),
        find(figures, "map_cpu_ms"), QStringLiteral("ms"), find(figures, "plain_map_cpu_ms"),
        QStringLiteral("same monitor, plain map"), QStringLiteral("<= 1.05x"), atMost(1.05));
    table.row(QStringLiteral("Map night shading recomputed (median)"), find(figures, "shading_ms"),
        QStringLiteral("ms"), find(figures, "shading_ref_ms"), QStringLiteral("bare map drawn once"),
        QStringLiteral("< 20 ms"), under(20));
    table.row(QStringLiteral("  the same at 2x"), find(figures, "shading_2x_ms"), QStringLiteral("ms"),
        find(figures, "shading_2x_ref_ms"), QStringLiteral("bare map drawn once, 2x"),
        QStringLiteral("< 20 ms"), under(20));
    const std::optional<double> holdMs = find(figures, "hold_ms");
    const std::optional<double> trackingMs = find(figures, "tracking_cpu_ms");
    std::optional<double> trackingSameSpan;
    if (holdMs && trackingMs)
        trackingSameSpan = *trackingMs * *holdMs / (timingSeconds * 1000.0);
    table.row(QStringLiteral("CPU during the 3-second hold (%1 ms)").arg(holdMs ? qRound(*holdMs) : 0),
        find(figures, "hold_cpu_ms"), QStringLiteral("ms"), trackingSameSpan,
        QStringLiteral("tracking, same span"), QStringLiteral("idle: < 1% of a core"),
        [holdMs](double v, double) { return holdMs && v < 0.01 * *holdMs; });
    // Delays after a boundary: median and 99th percentile, beside a bare timer aimed at it.
    const QString timer = QStringLiteral("bare timer at the boundary");
    struct Delay
    {
        const char *key;
        const char *label;
        double limitMs;
    };
    for (const Delay &delay : {Delay {"clock_set", "Clock: text set after the second", 10},
             Delay {"clock_painted", "Clock: painted after the second", 10},
             Delay {"beacon_set", "Beacon: turned green after slot start", 30},
             Delay {"beacon_painted", "Beacon: painted green after slot start", 30}}) {
        const QString label = QLatin1String(delay.label);
        table.row(label + QStringLiteral(", median"), percentileOf(samples, delay.key, 0.5),
            QStringLiteral("ms"), percentileOf(samples, "floor", 0.5), timer, QString());
        table.row(label + QStringLiteral(", p99 (n=%1)").arg(samples[QString::fromLatin1(delay.key)].size()),
            percentileOf(samples, delay.key, 0.99), QStringLiteral("ms"),
            percentileOf(samples, "floor", 0.99), timer, QStringLiteral("p99 < %1 ms").arg(delay.limitMs),
            under(delay.limitMs));
    }
    const QString loadedTimer = QStringLiteral("bare timer, same load");
    table.row(QStringLiteral("Beacon, every core busy: turned green, p99 (n=%1)")
                  .arg(samples[QStringLiteral("loaded_beacon_set")].size()),
        percentileOf(samples, "loaded_beacon_set", 0.99), QStringLiteral("ms"),
        percentileOf(samples, "loaded_floor", 0.99), loadedTimer, QStringLiteral("p99 < 30 ms"), under(30));
    table.row(QStringLiteral("Beacon, every core busy: painted green, p99"),
        percentileOf(samples, "loaded_beacon_painted", 0.99), QStringLiteral("ms"),
        percentileOf(samples, "loaded_floor", 0.99), loadedTimer, QStringLiteral("p99 < 30 ms"), under(30));
    // Following a beacon, the rig's frequency is read back through rigctld after each slot start.
    const QString bareHamlib = QStringLiteral("same Hamlib calls, at once");
    table.row(QStringLiteral("Rig: read back after slot start, median"),
        percentileOf(samples, "rig_follow", 0.5), QStringLiteral("ms"),
        percentileOf(samples, "rig_floor", 0.5), bareHamlib, QString());
    table.row(QStringLiteral("Rig: read back after slot start, p99 (n=%1)")
                  .arg(samples[QStringLiteral("rig_follow")].size()),
        percentileOf(samples, "rig_follow", 0.99), QStringLiteral("ms"),
        percentileOf(samples, "rig_floor", 0.99), bareHamlib, QStringLiteral("p99 < 200 ms"), under(200));
    table.row(QStringLiteral("Synchronize Time to success (median)"), find(figures, "sync_ms"),
        QStringLiteral("ms"), find(figures, "sync_rdate_ms"), QStringLiteral("rdate -p, same server"),
        QStringLiteral("<= 1.1x"), atMost(1.1));
    // Nothing to compare with; the same timer with nothing waiting shows what the machine allows.
    table.row(QStringLiteral("Longest UI-thread gap while a change waits"), find(figures, "setter_gap_ms"),
        QStringLiteral("ms"), find(figures, "setter_gap_floor_ms"),
        QStringLiteral("same timer, nothing waits"), QStringLiteral("< 50 ms"), under(50));
    // The clock was 372.1 ms behind and the servers keep the true time; the setter only records.
    table.row(QStringLiteral("NTP sync: error of the time set (median)"), find(figures, "ntp_error_us"),
        QStringLiteral("us"), find(figures, "ntp_ntpdig_error_us"), QStringLiteral("ntpdig, same chronyd"),
        QStringLiteral("<= 1000 us, <= ref"), [](double v, double r) { return v <= 1000 && v <= r; });
    // The same sync with the UI thread busy 8 ms of every 10: the kernel's receive stamp keeps it exact.
    table.row(QStringLiteral("NTP sync, UI thread busy 80%: error of the time set (median)"),
        find(figures, "ntp_busy_error_us"), QStringLiteral("us"), find(figures, "ntp_error_us"),
        QStringLiteral("the same sync, thread idle"), QStringLiteral("<= 2x ref"),
        [](double v, double r) { return v <= 2 * r; });
    table.row(QStringLiteral("sparvane --check-clock: error of the offset (median)"),
        find(figures, "check_error_us"), QStringLiteral("us"), find(figures, "ntp_ntpdig_error_us"),
        QStringLiteral("ntpdig, same chronyd"), QStringLiteral("<= 1000 us, <= ref"),
        [](double v, double r) { return v <= 1000 && v <= r; });
    table.row(QStringLiteral("RFC 868 sync: error of the time set (mean)"), find(figures, "rfc868_error_ms"),
        QStringLiteral("ms"), find(figures, "rfc868_rdate_error_ms"), QStringLiteral("rdate -p, same xinetd"),
        QStringLiteral("reported"));
    const QString sqlite = QStringLiteral("SQLite alone, same file");
    table.row(QStringLiteral("Log book, 100,000 stations: open"), find(figures, "logbook_open_ms"),
        QStringLiteral("ms"), find(figures, "logbook_open_ref_ms"), sqlite, QStringLiteral("< 300 ms"),
        under(300));
    for (const auto &[key, label] : {std::pair {"select", "select"}, std::pair {"add", "Add"},
             std::pair {"save", "Save"}, std::pair {"delete", "Delete"}}) {
        const QByteArray ours = QByteArray("logbook_") + key + "_ms";
        const QByteArray theirs = QByteArray("logbook_") + key + "_ref_ms";
        table.row(QStringLiteral("Log book, 100,000 stations: %1").arg(QLatin1String(label)),
            find(figures, ours.constData()), QStringLiteral("ms"), find(figures, theirs.constData()), sqlite,
            QStringLiteral("< 5 ms"), under(5));
    }
    const QString idealFilter = QStringLiteral("ideal matched filter");
    table.row(QStringLiteral("Hearing: 100 W dash heard in 90%, SNR 2500 Hz"), find(figures, "hearing_sensitivity_db"),
        QStringLiteral("dB"), find(figures, "hearing_sensitivity_ideal_db"), idealFilter,
        QStringLiteral("<= ref + 2, <= -20"), [](double v, double r) { return !std::isnan(r) && v <= r + 2 && v <= -20; });
    table.row(QStringLiteral("Hearing: noise-only dashes called heard"), find(figures, "hearing_false_alarm_pct"),
        QStringLiteral("%"), find(figures, "hearing_false_alarm_ideal_pct"), idealFilter, QStringLiteral("<= 1%"),
        [](double v, double) { return v <= 1; });
    table.row(QStringLiteral("Hearing: noise-only slots called heard"), find(figures, "hearing_false_slot_pct"),
        QStringLiteral("%"), find(figures, "hearing_false_alarm_ideal_pct"), QStringLiteral("ideal filter, per dash"),
        QStringLiteral("reported"));
    table.row(QStringLiteral("Hearing: slot heard with its call sign in 90%"), find(figures, "hearing_slot_sensitivity_db"),
        QStringLiteral("dB"), find(figures, "hearing_sensitivity_ideal_db"), QStringLiteral("ideal filter, 100 W dash"),
        QStringLiteral("reported"));
    table.row(QStringLiteral("Hearing: another beacon taken for the due"), find(figures, "hearing_wrong_call_pct"),
        QStringLiteral("%"), std::nullopt, QString(), QStringLiteral("reported"));
    table.row(QStringLiteral("Hearing: dash SNR error from -15 dB, bias"), find(figures, "hearing_snr_bias_db"),
        QStringLiteral("dB"), find(figures, "hearing_snr_bias_ideal_db"), idealFilter, QStringLiteral("|bias| <= 1 dB"),
        [](double v, double) { return std::abs(v) <= 1; });
    table.row(QStringLiteral("Hearing: dash SNR error from -15 dB, spread"), find(figures, "hearing_snr_spread_db"),
        QStringLiteral("dB"), find(figures, "hearing_snr_spread_ideal_db"), idealFilter, QStringLiteral("<= 1.5 dB"),
        [](double v, double) { return v <= 1.5; });
    table.row(QStringLiteral("Hearing: dashes from -15 dB missed"), find(figures, "hearing_missed_pct"),
        QStringLiteral("%"), std::nullopt, QString(), QStringLiteral("reported"));
    table.row(QStringLiteral("Hearing: delay error, p95"), find(figures, "hearing_delay_error_p95_ms"),
        QStringLiteral("ms"), find(figures, "hearing_delay_error_median_ms"), QStringLiteral("its median"),
        QStringLiteral("<= 10 ms"), [](double v, double) { return v <= 10; });
    table.row(QStringLiteral("Hearing: CPU for one slot at 48 kHz"), find(figures, "hearing_slot_cpu_ms"),
        QStringLiteral("ms"), find(figures, "hearing_slot_cpu_ref_ms"), QStringLiteral("ideal filter, same slot"),
        QStringLiteral("< 20 ms"), under(20));
    table.row(QStringLiteral("Listening: time stamp error through a null sink, p95"),
        find(figures, "live_timing_error_p95_ms"), QStringLiteral("ms"), find(figures, "live_timing_uncorrected_p95_ms"),
        QStringLiteral("without the latency correction"), QStringLiteral("<= 20 ms"),
        [](double v, double) { return v <= 20; });
    table.row(QStringLiteral("Listening: CPU share of one core"), find(figures, "live_cpu_share_pct"),
        QStringLiteral("%"), find(figures, "live_cpu_share_idle_pct"), QStringLiteral("same process, not listening"),
        QStringLiteral("<= 2%"), [](double v, double) { return v <= 2; });
    table.row(QStringLiteral("Listening: UI thread's gaps between 1 ms ticks, p99"), find(figures, "live_ui_gap_p99_ms"),
        QStringLiteral("ms"), find(figures, "live_ui_gap_p99_idle_ms"), QStringLiteral("same process, not listening"),
        QStringLiteral("< 20 ms"), under(20));
    return 0;
}
