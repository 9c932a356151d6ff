/*
 * Builds synthetic beacon recordings. A seeded generator fills the buffer with Gaussian noise and
 * may add a steady carrier. Then, in each slot that starts inside the recording, it adds a tone
 * keyed by the beacon's template, with each dash scaled by the recipe's step and faded by a slow
 * sinusoid. Each slot gets a SlotTruth recording the tone, the beacon and each dash's expected
 * SNR. One generator supplies every random draw in a fixed order, so the seed fixes the result.
 * writeRecording saves the samples through libsndfile.
 */
#include "beacon_recording.h"

#include "beacon_table.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr qint64 SlotUs = qint64 {SlotSeconds} * 1'000'000;

// The tone's amplitude for an SNR in 2500 Hz against white noise of the given RMS over the whole band.
double amplitudeFor(double snrDb, double noiseRms, int sampleRate)
{
    // White noise spreads its power evenly from 0 to rate/2, and 2500 Hz takes that share of it.
    // For example, RMS 0.01 at 12000 Hz gives 1e-4 × 2500/6000 ≈ 4.17e-5.
    const double noiseIn2500 = noiseRms * noiseRms * 2500 / (sampleRate / 2.0);
    // A sinusoid of amplitude A carries A²/2 of power, so A = sqrt(2·SNR·N). At 0 dB with the
    // noise above, that is about 0.0091.
    return std::sqrt(2 * std::pow(10, snrDb / 10) * noiseIn2500);
}

// The keying's envelope, 0 to 1, at `ms` into the slot: raised-cosine edges centred on the key-down's
// ends, so that the power sent over a key-down is that of its nominal length.
double keyed(const KeyingTemplate &keying, double ms, double edgeMs)
{
    for (const KeyDown &key : keying.keyDowns) {
        // The envelope reaches edgeMs/2 past each nominal end. With a 5 ms edge, a key-down from
        // 40 to 140 ms sounds from 37.5 to 142.5 ms.
        if (ms < key.startMs - edgeMs / 2 || ms >= key.endMs + edgeMs / 2)
            continue;
        // The level is a power ratio, while the envelope scales amplitude.
        const double level = std::sqrt(key.level);
        if (ms < key.startMs + edgeMs / 2)
            return level * 0.5 * (1 - std::cos(std::numbers::pi * (ms - key.startMs + edgeMs / 2) / edgeMs));
        if (ms >= key.endMs - edgeMs / 2)
            return level * 0.5 * (1 + std::cos(std::numbers::pi * (ms - key.endMs + edgeMs / 2) / edgeMs));
        return level;
    }
    return 0;
}

} // namespace

Recording makeRecording(const RecordingRecipe &recipe)
{
    Recording recording;
    const int rate = recipe.sampleRate;
    const auto count = static_cast<std::size_t>(std::llround(recipe.seconds * rate));
    recording.samples.resize(count);
    std::mt19937_64 random(recipe.seed);
    std::normal_distribution<double> gauss(0, recipe.noiseRms);
    std::uniform_real_distribution<double> uniform(0, 2 * std::numbers::pi);
    for (float &sample : recording.samples)
        sample = float(gauss(random));

    if (recipe.carrierHz) {
        const double amplitude = amplitudeFor(recipe.carrierSnrDb, recipe.noiseRms, rate);
        const double phase = uniform(random);
        const std::size_t last = recipe.carrierSeconds > 0
            ? std::min(count, static_cast<std::size_t>(std::llround(recipe.carrierSeconds * rate)))
            : count;
        for (std::size_t i = 0; i < last; ++i)
            recording.samples[i] += float(amplitude * std::cos(2 * std::numbers::pi * *recipe.carrierHz * double(i) / rate + phase));
    }

    const double toneHz = recipe.pitchHz + (recipe.reverse ? -recipe.offsetHz : recipe.offsetHz);
    const double amplitude = amplitudeFor(recipe.snrDb, recipe.noiseRms, rate);
    const qint64 endUs = recipe.startUs + qint64(recipe.seconds * 1e6);
    // The first slot boundary at or after startUs; a negative start begins at slot 0.
    qint64 slot = recipe.startUs >= 0 ? recipe.startUs / SlotUs * SlotUs : 0;
    if (slot < recipe.startUs)
        slot += SlotUs;
    for (; slot < endUs; slot += SlotUs) {
        SlotTruth truth;
        truth.slotStartUs = slot;
        truth.toneHz = toneHz;
        const int slotOfHour = int((slot / SlotUs) % (3600 / SlotSeconds));
        const int beacon = recipe.beacon.value_or(beaconAtSlot(recipe.band, slotOfHour));
        // With the beacon off, the slot still gets a truth with beacon -1, and no phases are drawn
        // for it.
        if (!recipe.beaconOn) {
            recording.truths.push_back(truth);
            continue;
        }
        truth.beacon = beacon;
        const KeyingTemplate keying = keyingTemplate(beacons().at(beacon).callSign);
        const double phase = uniform(random);
        const double fadePhase = uniform(random);
        // The steps between dashes other than 10 dB scale the levels of dashes 2 to 4.
        std::array<double, DashCount> fadeSums {};
        std::array<long, DashCount> fadeCounts {};
        const double slotOffsetS = double(slot - recipe.startUs) / 1e6;
        const auto from = static_cast<long long>(std::ceil(slotOffsetS * rate));
        // A slot cut off by the recording's end fills only the samples that exist.
        const auto to = std::min<long long>(static_cast<long long>(count), from + SlotSeconds * rate);
        for (long long i = from; i < to; ++i) {
            const double t = double(i) / rate; // seconds into the recording
            const double ms = (t - slotOffsetS) * 1000 - recipe.delayMs;
            double envelope = keyed(keying, ms, recipe.edgeMs);
            if (envelope == 0)
                continue;
            // Dashes after the first follow the recipe's step rather than the network's 10 dB.
            for (int dash = 1; dash < DashCount; ++dash) {
                const KeyDown &key = keying.dash(dash);
                if (ms >= key.startMs - recipe.edgeMs / 2 && ms < key.endMs + recipe.edgeMs / 2)
                    envelope *= std::pow(10, (10 - recipe.stepDb) * dash / 20);
            }
            // Half the depth either way makes qsbDepthDb the swing from peak to trough.
            const double fadeDb = recipe.qsbDepthDb / 2 * std::sin(2 * std::numbers::pi * recipe.qsbHz * t + fadePhase);
            const double gain = std::pow(10, fadeDb / 20);
            for (int dash = 0; dash < DashCount; ++dash) {
                const KeyDown &key = keying.dash(dash);
                // The fade is averaged over the nominal span only, as power (gain²).
                if (ms >= key.startMs && ms < key.endMs) {
                    fadeSums[static_cast<std::size_t>(dash)] += gain * gain;
                    ++fadeCounts[static_cast<std::size_t>(dash)];
                }
            }
            recording.samples[static_cast<std::size_t>(i)]
                += float(amplitude * gain * envelope * std::cos(2 * std::numbers::pi * toneHz * t + phase));
        }
        for (int dash = 0; dash < DashCount; ++dash) {
            const auto at = static_cast<std::size_t>(dash);
            // A dash with no sample in the recording counts as unfaded: 0 dB.
            const double fade = fadeCounts[at] > 0 ? fadeSums[at] / double(fadeCounts[at]) : 1;
            truth.dashSnrDb[at] = recipe.snrDb - recipe.stepDb * dash + 10 * std::log10(fade);
        }
        recording.truths.push_back(truth);
    }
    return recording;
}

bool writeRecording(const QString &path, const std::vector<float> &samples, int sampleRate)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    // The extension decides the format, ignoring case; any other name gets WAV.
    info.format = (path.endsWith(QLatin1String(".flac"), Qt::CaseInsensitive) ? SF_FORMAT_FLAC : SF_FORMAT_WAV)
        | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    // This is also false when fewer frames were written than given; the file is closed either way.
    return written == static_cast<sf_count_t>(samples.size());
}
