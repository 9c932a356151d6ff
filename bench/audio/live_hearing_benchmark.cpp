// Live listening through a PulseAudio server of its own (a null sink, its monitor listened to):
// - how far the stamps are from when the sound was played, with the latency correction, beside the
//   same without it (the block's arrival taken as the time of its last sample);
// - the CPU share of one core and the UI thread's longest gaps (p99 of the gaps between 1 ms ticks)
//   while listening to a recording played into the sink, beside the same process not listening.
// Run: live_hearing_benchmark [seconds per phase, default 12]
// Prints "RESULT <key> <value>" lines.
#include "bench_support.h"

#include "beacon_recording.h"
#include "live_listener.h"
#include "pulse_capture.h"
#include "pulse_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

constexpr int Rate = 12000;

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Onsets of tone bursts in the captured audio, by the stamps and by the blocks' arrival.
struct Onsets
{
    std::mutex mutex;
    std::vector<double> stampedUs;
    std::vector<double> arrivedUs;
    bool sounding = false;
    int quietSamples = 0;
    void take(const AudioBlock &block)
    {
        const double arrival = double(bench::realtimeNs()) / 1000;
        const std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < block.samples.size(); ++i) {
            const float level = std::abs(block.samples[i]);
            if (!sounding && level > 0.1f) {
                sounding = true;
                quietSamples = 0;
                stampedUs.push_back(double(block.startUs) + double(i) * 1e6 / block.sampleRate);
                arrivedUs.push_back(arrival - double(block.samples.size() - i) * 1e6 / block.sampleRate);
            } else if (sounding) {
                quietSamples = level < 0.01f ? quietSamples + 1 : 0;
                if (quietSamples > Rate / 10)
                    sounding = false;
            }
        }
    }
};

double p95Abs(const std::vector<double> &errors)
{
    std::vector<double> magnitudes;
    for (double e : errors)
        magnitudes.push_back(std::abs(e));
    return bench::percentile(magnitudes, 0.95);
}

bool measureTiming(int bursts)
{
    Onsets onsets;
    PulseCapture capture;
    capture.setBlockHandler([&onsets](const AudioBlock &block) { onsets.take(block); });
    capture.setClock([] { return bench::realtimeNs() / 1000; });
    capture.start(PulseServer::monitorSource());
    wait(1000);

    const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, Rate, 1};
    pa_buffer_attr attributes {};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(Rate / 20 * sizeof(float)); // 50 ms
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    int error = 0;
    pa_simple *player = pa_simple_new(nullptr, "live_hearing_benchmark", PA_STREAM_PLAYBACK,
        PulseServer::SinkName.toUtf8().constData(), "bursts", &format, nullptr, &attributes, &error);
    if (!player) {
        std::fprintf(stderr, "cannot play: %s\n", pa_strerror(error));
        return false;
    }
    std::vector<float> silence(std::size_t(Rate / 10), 0.0f);
    std::vector<float> burst(std::size_t(Rate / 10));
    for (std::size_t i = 0; i < burst.size(); ++i)
        burst[i] = float(0.5 * std::sin(2 * 3.14159265358979 * 700 * double(i) / Rate));
    // Silence first, while the server settles its latency for the new stream.
    for (int i = 0; i < 40; ++i)
        pa_simple_write(player, silence.data(), silence.size() * sizeof(float), &error);
    std::vector<double> expectedUs;
    for (int b = 0; b < bursts; ++b) {
        const double now = double(bench::realtimeNs()) / 1000;
        const pa_usec_t latency = pa_simple_get_latency(player, &error);
        expectedUs.push_back(now + double(latency));
        pa_simple_write(player, burst.data(), burst.size() * sizeof(float), &error);
        for (int i = 0; i < 4; ++i)
            pa_simple_write(player, silence.data(), silence.size() * sizeof(float), &error);
        QCoreApplication::processEvents();
    }
    pa_simple_drain(player, &error);
    pa_simple_free(player);
    wait(1000);
    capture.stop();

    const std::lock_guard lock(onsets.mutex);
    if (onsets.stampedUs.size() != expectedUs.size()) {
        std::fprintf(stderr, "heard %zu bursts of %zu\n", onsets.stampedUs.size(), expectedUs.size());
        return false;
    }
    std::vector<double> stamped;
    std::vector<double> arrived;
    for (std::size_t i = 0; i < expectedUs.size(); ++i) {
        stamped.push_back((onsets.stampedUs[i] - expectedUs[i]) / 1000);
        arrived.push_back((onsets.arrivedUs[i] - expectedUs[i]) / 1000);
    }
    bench::result("live_timing_error_p95_ms", p95Abs(stamped));
    bench::result("live_timing_uncorrected_p95_ms", p95Abs(arrived));
    return true;
}

// The CPU share of one core over `ms`, the thread waiting.
double cpuShare(int ms)
{
    const qint64 cpuBefore = bench::processCpuNs();
    const qint64 wallBefore = bench::monotonicNs();
    wait(ms);
    return double(bench::processCpuNs() - cpuBefore) / double(bench::monotonicNs() - wallBefore) * 100;
}

// The p99 of the gaps between 1 ms ticks on this thread, over `ms`.
double gapP99(int ms)
{
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(double(now - last) / 1e6);
        last = now;
    });
    tick.start();
    wait(ms);
    tick.stop();
    return bench::percentile(gaps, 0.99);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 12;
    PulseServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    if (!measureTiming(20))
        return 1;

    // A recording of the beacons played into the sink, long enough for both phases.
    RecordingRecipe recipe;
    recipe.seed = 5;
    recipe.sampleRate = Rate;
    recipe.seconds = 4 * seconds + 10;
    recipe.snrDb = 10;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("beacons.wav"));
    if (!writeRecording(file, makeRecording(recipe).samples, Rate) || !server.play(file))
        return 1;
    wait(2000);
    const double idleShare = cpuShare(seconds * 1000);
    const double idleGap = gapP99(seconds * 1000);
    LiveListener listener;
    int heard = 0;
    QObject::connect(&listener, &LiveListener::slotHeard, [&heard] { ++heard; });
    listener.start(PulseServer::monitorSource(), {0, 700, false});
    wait(500);
    const double listeningShare = cpuShare(seconds * 1000);
    const double listeningGap = gapP99(seconds * 1000);
    listener.stop();
    std::fprintf(stderr, "%d slots measured while listening\n", heard);
    bench::result("live_cpu_share_pct", listeningShare);
    bench::result("live_cpu_share_idle_pct", idleShare);
    bench::result("live_ui_gap_p99_ms", listeningGap);
    bench::result("live_ui_gap_p99_idle_ms", idleGap);
    return 0;
}
