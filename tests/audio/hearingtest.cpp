#include "beacon_listener.h"
#include "beacon_recording.h"
#include "beacon_table.h"
#include "keying.h"

#include <QTest>

#include <cmath>

// The analysis on recordings made from a seed, with what was sent known: each slot's beacon, each
// dash's SNR, the tone and the delay.

namespace {

constexpr qint64 HourUs = 1'797'886'800'000'000; // 2026-12-21 21:00:00 UTC

int beaconIndex(const char *call)
{
    for (int i = 0; i < BeaconCount; ++i) {
        if (beacons().at(i).callSign == QLatin1String(call))
            return i;
    }
    return -1;
}

// The recording fed to a listener in tenths of a second, as a sound server hands it over.
std::vector<SlotHearing> listen(const RecordingRecipe &recipe, const Recording &recording)
{
    BeaconListener listener({recipe.band, recipe.pitchHz, recipe.reverse});
    std::vector<SlotHearing> heard;
    const std::size_t step = static_cast<std::size_t>(recipe.sampleRate / 10);
    for (std::size_t from = 0; from < recording.samples.size(); from += step) {
        AudioBlock block;
        block.sampleRate = recipe.sampleRate;
        block.startUs = sampleTimeUs(recipe.startUs, qint64(from), recipe.sampleRate);
        block.samples.assign(recording.samples.begin() + std::ptrdiff_t(from),
            recording.samples.begin() + std::ptrdiff_t(std::min(from + step, recording.samples.size())));
        for (const SlotHearing &slot : listener.push(block))
            heard.push_back(slot);
    }
    return heard;
}

} // namespace

class HearingTest : public QObject
{
    Q_OBJECT
private slots:
    void templatesFollowTheNetworksTiming();
    void hearsSlots_data();
    void hearsSlots();
    void slotsFollowTheClock();
    void liveStampsThatWanderSlowlyKeepTheStream();
};

void HearingTest::templatesFollowTheNetworksTiming()
{
    // The first dash starts 2.8 to 4.33 s into the slot and the last ends 7.29 to 8.83 s into it, whatever
    // the call; the dashes last a second each with a letter space between them.
    QCOMPARE(int(beaconTemplates().size()), BeaconCount);
    for (const KeyingTemplate &keying : beaconTemplates()) {
        QVERIFY2(keying.dash(0).startMs >= 2800 && keying.dash(0).startMs <= 4330, qPrintable(keying.call));
        QVERIFY2(keying.dash(3).endMs >= 7290 && keying.dash(3).endMs <= 8830, qPrintable(keying.call));
        for (int dash = 0; dash < DashCount; ++dash) {
            QCOMPARE(keying.dash(dash).endMs - keying.dash(dash).startMs, 1000);
            QCOMPARE(keying.dash(dash).level, std::pow(10.0, -dash));
            if (dash > 0)
                QCOMPARE(keying.dash(dash).startMs - keying.dash(dash - 1).endMs, 3 * ElementMs);
        }
    }
    // 4X6TU: ....- .-..- -.... - ..-, then the word space.
    const KeyingTemplate israel = keyingTemplate(QStringLiteral("4X6TU"));
    QCOMPARE(israel.keyDowns.front().startMs, 0);
    QCOMPARE(israel.keyDowns.front().endMs, ElementMs);
    const int callElements = 11 + 3 + 11 + 3 + 11 + 3 + 3 + 3 + 7;
    QCOMPARE(israel.dash(0).startMs, (callElements + 7) * ElementMs);
    QCOMPARE(morseOf(QLatin1Char('q')), QStringLiteral("--.-"));
    QVERIFY(morseOf(QLatin1Char('/')).isEmpty());
}

void HearingTest::hearsSlots_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("beaconOn");
    QTest::addColumn<int>("keyed"); // the beacon keyed instead of the one due, or -1
    QTest::addColumn<double>("snrDb");
    QTest::addColumn<double>("offsetHz");
    QTest::addColumn<double>("delayMs");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("qsbDb");
    QTest::addColumn<double>("carrierHz"); // 0: none
    QTest::addColumn<double>("carrierS"); // how long the carrier lasts; 0: all through
    QTest::addColumn<bool>("heard");

    QTest::newRow("strong") << 12000 << true << -1 << 15.0 << 60.0 << 40.0 << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("weak") << 12000 << true << -1 << -14.0 << -110.0 << 120.0 << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("absent") << 12000 << false << -1 << 0.0 << 0.0 << 0.0 << false << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("wrong beacon") << 12000 << true << beaconIndex("JA2IGY") << 10.0 << 20.0 << 30.0 << false << 0.0
                                  << 0.0 << 0.0 << false;
    QTest::newRow("CW reverse") << 12000 << true << -1 << 5.0 << 80.0 << 60.0 << true << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("8 kHz") << 8000 << true << -1 << 5.0 << -30.0 << 10.0 << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("44.1 kHz") << 44100 << true << -1 << 5.0 << 140.0 << 90.0 << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("48 kHz") << 48000 << true << -1 << 5.0 << -140.0 << 180.0 << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("fading") << 12000 << true << -1 << 8.0 << 0.0 << 50.0 << false << 8.0 << 0.0 << 0.0 << true;
    // A carrier 20 dB over the beacon, there before the slot and all through it, 70 Hz away.
    QTest::newRow("carrier before the slot")
        << 12000 << true << -1 << 0.0 << -40.0 << 40.0 << false << 0.0 << 730.0 << 0.0 << true;
    // The same carrier, gone before the first slot's end: the tail does not show it.
    QTest::newRow("carrier that goes")
        << 12000 << true << -1 << 0.0 << -40.0 << 40.0 << false << 0.0 << 730.0 << 7.0 << true;
    QTest::newRow("carrier alone") << 12000 << false << -1 << 0.0 << 0.0 << 0.0 << false << 0.0 << 690.0 << 0.0 << false;
}

void HearingTest::hearsSlots()
{
    QFETCH(int, rate);
    QFETCH(bool, beaconOn);
    QFETCH(int, keyed);
    QFETCH(double, snrDb);
    QFETCH(double, offsetHz);
    QFETCH(double, delayMs);
    QFETCH(bool, reverse);
    QFETCH(double, qsbDb);
    QFETCH(double, carrierHz);
    QFETCH(double, carrierS);
    QFETCH(bool, heard);

    RecordingRecipe recipe;
    recipe.seed = quint64(qHash(QByteArray(QTest::currentDataTag())));
    recipe.sampleRate = rate;
    recipe.startUs = HourUs + 3 * 60'000'000 - 300'000;
    recipe.seconds = 20.6;
    recipe.band = 2;
    recipe.beaconOn = beaconOn;
    if (keyed >= 0)
        recipe.beacon = keyed;
    recipe.snrDb = snrDb;
    recipe.offsetHz = offsetHz;
    recipe.delayMs = delayMs;
    recipe.reverse = reverse;
    recipe.qsbDepthDb = qsbDb;
    if (carrierHz > 0) {
        recipe.carrierHz = carrierHz;
        recipe.carrierSnrDb = snrDb + 20;
        recipe.carrierSeconds = carrierS;
    }
    const Recording recording = makeRecording(recipe);
    const std::vector<SlotHearing> heardSlots = listen(recipe, recording);

    // The two whole slots, at 21:03:00 and 21:03:10, with the beacons due on 15 m then.
    QCOMPARE(int(heardSlots.size()), 2);
    for (std::size_t i = 0; i < heardSlots.size(); ++i) {
        const SlotHearing &slot = heardSlots[i];
        const SlotTruth &truth = recording.truths[i];
        QCOMPARE(slot.slotStartUs, HourUs + 3 * 60'000'000 + qint64(i) * 10'000'000);
        QCOMPARE(slot.slotStartUs, truth.slotStartUs);
        QCOMPARE(slot.band, 2);
        QCOMPARE(slot.beacon, beaconAtSlot(2, 18 + int(i)));
        const SlotAnalysis &analysis = slot.analysis;
        QVERIFY2(analysis.heard() == heard, qPrintable(QStringLiteral("call margin %1").arg(analysis.callMargin)));
        if (keyed >= 0) {
            QVERIFY(!analysis.callVerified);
            continue;
        }
        if (!beaconOn) {
            // Noise alone may pass a dash's threshold now and then (the benchmark counts how often);
            // a steady carrier never.
            QVERIFY(!analysis.callVerified);
            if (carrierHz > 0)
                QVERIFY(!analysis.anyDashHeard());
            continue;
        }
        QVERIFY(analysis.callVerified);
        QVERIFY2(std::abs(analysis.offsetHz - offsetHz) < 1, qPrintable(QString::number(analysis.offsetHz)));
        QVERIFY2(std::abs(analysis.delayMs - delayMs) < 10, qPrintable(QString::number(analysis.delayMs)));
        for (int dash = 0; dash < DashCount; ++dash) {
            const DashMeasurement &measured = analysis.dashes[std::size_t(dash)];
            const double sent = truth.dashSnrDb[std::size_t(dash)];
            const QByteArray what = QByteArray::number(dash) + ": sent " + QByteArray::number(sent) + " dB, measured "
                + QByteArray::number(measured.snrDb) + (measured.heard ? " dB, heard" : " dB, not heard");
            if (sent >= -15) {
                QVERIFY2(measured.heard, what.constData());
                QVERIFY2(std::abs(measured.snrDb - sent) <= 2, what.constData());
                QVERIFY2(std::abs(measured.offsetHz - offsetHz) < 1, what.constData());
            } else if (sent < -28) {
                QVERIFY2(!measured.heard, what.constData());
            }
        }
    }
}

void HearingTest::slotsFollowTheClock()
{
    // A jump in the blocks' time stamps starts afresh: the slot it cut is not measured, and the next
    // whole slot is, with the beacon due at its own time.
    BeaconListener listener({0, 700, false});
    AudioBlock block;
    block.sampleRate = 8000;
    block.samples.assign(800, 0.0f);
    int measured = 0;
    qint64 startUs = HourUs + 5'000'000;
    for (int i = 0; i < 100; ++i, startUs += 100'000) {
        block.startUs = startUs;
        measured += int(listener.push(block).size());
    }
    QCOMPARE(measured, 0); // 21:00:05 to 21:00:15: no whole slot yet
    startUs += 24'900'000; // a gap
    std::vector<SlotHearing> heardSlots;
    for (int i = 0; i < 260; ++i, startUs += 100'000) {
        block.startUs = startUs;
        for (const SlotHearing &slot : listener.push(block))
            heardSlots.push_back(slot);
    }
    // 21:00:39.9 to 21:01:05.9: the slots at :40 and :50 are whole.
    QCOMPARE(int(heardSlots.size()), 2);
    QCOMPARE(heardSlots[0].slotStartUs, HourUs + 40'000'000);
    QCOMPARE(heardSlots[0].beacon, beaconAtSlot(0, 4));
    QCOMPARE(heardSlots[1].slotStartUs, HourUs + 50'000'000);
    QVERIFY(!heardSlots[1].analysis.heard());
    QCOMPARE(nextSlotStartUs(HourUs + 1), HourUs + 10'000'000);
    QCOMPARE(nextSlotStartUs(HourUs), HourUs);
}

void HearingTest::liveStampsThatWanderSlowlyKeepTheStream()
{
    // A live stream's stamps follow the server's latency: each a little off the count of samples,
    // wandering up to 40 ms away over a few seconds. No slot is lost for it; only a stamp that
    // wanders further starts the stream afresh.
    BeaconListener listener({0, 700, false});
    AudioBlock block;
    block.sampleRate = 8000;
    block.samples.assign(400, 0.0f); // 50 ms
    std::vector<SlotHearing> heardSlots;
    const auto feed = [&](int blocks, double wanderUs) {
        for (int i = 0; i < blocks; ++i) {
            static qint64 count = 0;
            const double wander = wanderUs * std::sin(double(count) / 40) + ((count % 2) ? 3000 : -3000);
            block.startUs = HourUs - 1'000'000 + count * 50'000 + qint64(wander);
            ++count;
            for (const SlotHearing &slot : listener.push(block))
                heardSlots.push_back(slot);
        }
    };
    feed(640, 40'000); // 20:59:59 to 21:00:31
    QCOMPARE(int(heardSlots.size()), 3);
    QCOMPARE(heardSlots[0].slotStartUs, HourUs);
    QCOMPARE(heardSlots[2].slotStartUs, HourUs + 20'000'000);
    heardSlots.clear();
    feed(400, 120'000); // wandering too far: the stream starts afresh, and slots are lost
    QVERIFY(int(heardSlots.size()) < 2);
}

QTEST_GUILESS_MAIN(HearingTest)
#include "hearingtest.moc"
