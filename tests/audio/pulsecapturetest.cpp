#include "beacon_recording.h"
#include "pulse_capture.h"
#include "pulse_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>

// Live capture from a sound server of the test's own: what it hears and when, and a server or a
// source that goes away and comes back.

namespace {

qint64 systemUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The blocks a capture hands over, gathered on libpulse's thread.
struct Gathered
{
    std::mutex mutex;
    std::vector<AudioBlock> blocks;
    std::vector<qint64> takenUs; // the system clock when each block came
    void take(const AudioBlock &block)
    {
        const std::lock_guard lock(mutex);
        blocks.push_back(block);
        takenUs.push_back(systemUs());
    }
    std::size_t count()
    {
        const std::lock_guard lock(mutex);
        return blocks.size();
    }
    double loudest()
    {
        const std::lock_guard lock(mutex);
        double peak = 0;
        for (const AudioBlock &block : blocks)
            for (float sample : block.samples)
                peak = std::max(peak, double(std::abs(sample)));
        return peak;
    }
};

} // namespace

class PulseCaptureTest : public QObject
{
    Q_OBJECT
private slots:
    void hearsWhatIsPlayedWithStampsFromTheClock();
    void losesAndFindsTheSource_data();
    void losesAndFindsTheSource();
};

void PulseCaptureTest::hearsWhatIsPlayedWithStampsFromTheClock()
{
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    std::vector<float> samples(12000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * 700 * double(i) / 12000));
    QVERIFY(writeRecording(tone, samples, 12000));

    // A clock an hour ahead of the system's: the stamps must come from the clock given.
    constexpr qint64 AheadUs = 3600'000'000;
    Gathered gathered;
    PulseCapture capture;
    capture.setClock([] { return systemUs() + AheadUs; });
    capture.setBlockHandler([&gathered](const AudioBlock &block) { gathered.take(block); });
    QSignalSpy found(&capture, &PulseCapture::sourceFound);
    QSignalSpy lost(&capture, &PulseCapture::sourceLost);
    capture.start(PulseServer::monitorSource());
    QVERIFY(found.wait(10'000));
    QCOMPARE(found.first().first().toString(), PulseServer::monitorSource());
    QVERIFY(server.play(tone));
    QTRY_VERIFY_WITH_TIMEOUT(gathered.loudest() > 0.3, 10'000);
    // A second or so more, for the stamps to show how they run on.
    const std::size_t heardAt = gathered.count();
    QTRY_VERIFY_WITH_TIMEOUT(gathered.count() > heardAt + 50, 10'000);
    capture.stop();
    QVERIFY2(lost.isEmpty(), qPrintable(lost.value(0).value(0).toString()));

    const std::lock_guard lock(gathered.mutex);
    for (std::size_t i = 0; i < gathered.blocks.size(); ++i) {
        const AudioBlock &block = gathered.blocks[i];
        QCOMPARE(block.sampleRate, 12000);
        // Taken a little before it came, by the clock given.
        const qint64 age = gathered.takenUs[i] + AheadUs - block.startUs;
        QVERIFY2(age >= -5'000 && age < 1'000'000, qPrintable(QString::number(age)));
        // Once the server has settled its latency for the new stream, one block follows on from the one
        // before it.
        if (i + 15 >= gathered.blocks.size()) {
            const AudioBlock &before = gathered.blocks[i - 1];
            const qint64 expected = sampleTimeUs(before.startUs, qint64(before.samples.size()), 12000);
            QVERIFY2(std::llabs(block.startUs - expected) <= 2'000,
                qPrintable(QStringLiteral("block %1 off by %2 us").arg(i).arg(block.startUs - expected)));
        }
    }
}

void PulseCaptureTest::losesAndFindsTheSource_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("lostText");
    QTest::newRow("the server dies") << QStringLiteral("server") << QStringLiteral("audio source lost: the sound server has gone");
    QTest::newRow("the source is taken away") << QStringLiteral("source") << QStringLiteral("audio source lost: beacons.monitor has gone");
}

void PulseCaptureTest::losesAndFindsTheSource()
{
    QFETCH(QString, how);
    QFETCH(QString, lostText);
    PulseServer server;
    PulseCapture capture;
    capture.setRetryMs(100);
    QSignalSpy found(&capture, &PulseCapture::sourceFound);
    QSignalSpy lost(&capture, &PulseCapture::sourceLost);

    // No server yet: told so, and tried again until one comes.
    capture.start(PulseServer::monitorSource());
    QVERIFY(lost.wait(5'000));
    QVERIFY2(lost.first().first().toString().startsWith(QStringLiteral("audio source lost: no sound server")),
        qPrintable(lost.first().first().toString()));
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10'000);

    lost.clear();
    if (how == QLatin1String("server"))
        server.kill();
    else
        QVERIFY(server.removeSink());
    QVERIFY(lost.wait(5'000));
    QVERIFY2(lost.first().first().toString().startsWith(lostText), qPrintable(lost.first().first().toString()));

    // Back again: found again.
    if (how == QLatin1String("server"))
        QVERIFY2(server.start(), qPrintable(server.error()));
    else
        QVERIFY(server.addSink());
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, 10'000);
    QCOMPARE(found.last().first().toString(), PulseServer::monitorSource());

    // A source the server does not have.
    lost.clear();
    capture.start(QStringLiteral("nosuch"));
    QVERIFY(lost.wait(5'000));
    QCOMPARE(lost.first().first().toString(), QStringLiteral("audio source lost: no source nosuch"));
}

QTEST_GUILESS_MAIN(PulseCaptureTest)
#include "pulsecapturetest.moc"
