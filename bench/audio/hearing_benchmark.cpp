// How well and how cheaply the beacons are heard, on recordings made from a fixed seed, beside the
// ideal matched filter: one told each dash's true frequency and delay, which sums the dash's samples
// turned to that frequency and knows the noise exactly.
// Run: hearing_benchmark [slots per figure, default 300]
// Prints "RESULT <key> <value>" lines.
#include "bench_support.h"

#include "beacon_listener.h"
#include "beacon_recording.h"
#include "beacon_table.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <random>

namespace {

constexpr qint64 StartUs = 1'797'886'800'000'000; // 2026-12-21 21:00:00 UTC
constexpr int Rate = 12000;
constexpr int SlotsPerRecording = 6;

struct Measured
{
    SlotTruth truth;
    SlotHearing heard;
    std::array<double, DashCount> idealScore {}; // the ideal filter's energy over the noise in its bandwidth
    double delayMs = 0;
};

// Recordings of `slotCount` slots made from the recipe with one seed after another, each measured.
std::vector<Measured> measure(RecordingRecipe recipe, int slotCount, quint64 &seed,
    const std::function<void(RecordingRecipe &, std::mt19937_64 &)> &vary = {})
{
    std::vector<Measured> all;
    std::mt19937_64 random(seed * 7919);
    while (int(all.size()) < slotCount) {
        recipe.seed = seed++;
        if (vary)
            vary(recipe, random);
        recipe.startUs = StartUs + qint64(all.size()) * SlotSeconds * 1'000'000 - 300'000;
        recipe.seconds = SlotsPerRecording * SlotSeconds + 0.6;
        const Recording recording = makeRecording(recipe);
        BeaconListener listener({recipe.band, recipe.pitchHz, recipe.reverse});
        AudioBlock block;
        block.sampleRate = recipe.sampleRate;
        block.startUs = recipe.startUs;
        block.samples = recording.samples;
        const std::vector<SlotHearing> heard = listener.push(block);
        for (const SlotHearing &slot : heard) {
            Measured one;
            one.heard = slot;
            one.delayMs = recipe.delayMs;
            for (const SlotTruth &truth : recording.truths) {
                if (truth.slotStartUs == slot.slotStartUs)
                    one.truth = truth;
            }
            // The ideal filter, on the audio itself.
            const KeyingTemplate keying = keyingTemplate(beacons().at(slot.beacon).callSign);
            const double noise = recipe.noiseRms * recipe.noiseRms;
            for (int dash = 0; dash < DashCount; ++dash) {
                const double slotS = double(slot.slotStartUs - recipe.startUs) / 1e6;
                const auto begin
                    = std::llround((slotS + (keying.dash(dash).startMs + recipe.delayMs + 5) / 1000) * Rate);
                const auto end
                    = std::llround((slotS + (keying.dash(dash).endMs + recipe.delayMs) / 1000) * Rate);
                std::complex<double> sum {};
                for (long long i = begin; i < end; ++i)
                    sum += double(recording.samples[std::size_t(i)])
                        * std::polar(1.0, -2 * std::numbers::pi * one.truth.toneHz * double(i) / Rate);
                one.idealScore[std::size_t(dash)] = std::norm(sum) / (double(end - begin) * noise);
            }
            all.push_back(one);
            if (int(all.size()) == slotCount)
                break;
        }
    }
    return all;
}

// The SNR at which a share of `target` is reached, by straight lines between the points.
double crossing(const std::vector<std::pair<double, double>> &shareAtSnr, double target)
{
    for (std::size_t i = 1; i < shareAtSnr.size(); ++i) {
        const auto [snr0, share0] = shareAtSnr[i - 1];
        const auto [snr1, share1] = shareAtSnr[i];
        if (share0 < target && share1 >= target)
            return snr0 + (target - share0) / (share1 - share0) * (snr1 - snr0);
    }
    return std::nan("");
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int slotCount = argc > 1 ? std::max(20, std::atoi(argv[1])) : 300;
    quint64 seed = 20261221;
    // The ideal filter's threshold for 1% false alarms: its score is exponential under noise.
    const double idealThreshold = std::log(100.0);

    RecordingRecipe base;
    base.sampleRate = Rate;
    auto anywhere = [](RecordingRecipe &recipe, std::mt19937_64 &random) {
        recipe.offsetHz = std::uniform_real_distribution<double>(-140, 140)(random);
        recipe.delayMs = std::uniform_real_distribution<double>(0, 150)(random);
    };

    // Sensitivity: the first dash heard in 90% of slotCount.
    std::vector<std::pair<double, double>> ours;
    std::vector<std::pair<double, double>> ideal;
    std::vector<std::pair<double, double>> withCall; // heard with the call sign checked
    const int perStep = std::max(20, slotCount / 3);
    for (double snr = -27; snr <= -15; snr += 1) {
        RecordingRecipe recipe = base;
        recipe.snrDb = snr;
        const std::vector<Measured> all = measure(recipe, perStep, seed, anywhere);
        double heard = 0;
        double idealHeard = 0;
        double slotHeard = 0;
        for (const Measured &one : all) {
            heard += one.heard.analysis.dashes[0].heard;
            idealHeard += one.idealScore[0] > idealThreshold;
            slotHeard += one.heard.analysis.heard();
        }
        ours.emplace_back(snr, heard / double(all.size()));
        ideal.emplace_back(snr, idealHeard / double(all.size()));
        withCall.emplace_back(snr, slotHeard / double(all.size()));
        std::fprintf(stderr, "  %5.1f dB: heard %3.0f%%, ideal %3.0f%%, slot with its call sign %3.0f%%\n",
            snr, 100 * ours.back().second, 100 * ideal.back().second, 100 * withCall.back().second);
    }
    bench::result("hearing_slot_sensitivity_db", crossing(withCall, 0.9));
    bench::result("hearing_sensitivity_db", crossing(ours, 0.9));
    bench::result("hearing_sensitivity_ideal_db", crossing(ideal, 0.9));

    // False alarms: noise alone.
    {
        RecordingRecipe recipe = base;
        recipe.beaconOn = false;
        // More slots than elsewhere: a share near 1% needs thousands of dashes to be read to a tenth.
        const std::vector<Measured> all = measure(recipe, std::max(slotCount, 1000), seed);
        double heard = 0;
        double idealHeard = 0;
        double slotsHeard = 0;
        for (const Measured &one : all) {
            for (int dash = 0; dash < DashCount; ++dash) {
                heard += one.heard.analysis.dashes[std::size_t(dash)].heard;
                idealHeard += one.idealScore[std::size_t(dash)] > idealThreshold;
            }
            slotsHeard += one.heard.analysis.heard();
        }
        bench::result("hearing_false_alarm_pct", 100 * heard / (DashCount * double(all.size())));
        bench::result("hearing_false_alarm_ideal_pct", 100 * idealHeard / (DashCount * double(all.size())));
        bench::result("hearing_false_slot_pct", 100 * slotsHeard / double(all.size()));
    }

    // Another beacon keyed in the due one's slot, from the noise floor up: a slot called heard took it
    // for the due beacon.
    {
        RecordingRecipe recipe = base;
        const std::vector<Measured> all
            = measure(recipe, slotCount, seed, [&](RecordingRecipe &r, std::mt19937_64 &random) {
                  anywhere(r, random);
                  r.snrDb = std::uniform_real_distribution<double>(-25, 20)(random);
                  r.beacon = std::uniform_int_distribution<int>(0, BeaconCount - 1)(random);
              });
        double others = 0;
        double taken = 0;
        for (const Measured &one : all) {
            if (one.truth.beacon != one.heard.beacon) {
                ++others;
                taken += one.heard.analysis.heard();
            }
        }
        bench::result("hearing_wrong_call_pct", 100 * taken / std::max(others, 1.0));
    }

    // Accuracy: dashes from -15 dB up, anywhere in the search, with the delay.
    {
        RecordingRecipe recipe = base;
        const std::vector<Measured> all
            = measure(recipe, slotCount, seed, [&](RecordingRecipe &r, std::mt19937_64 &random) {
                  anywhere(r, random);
                  r.snrDb = std::uniform_real_distribution<double>(-10, 25)(random);
              });
        std::vector<double> errors;
        std::vector<double> idealErrors;
        std::vector<double> delayErrors;
        double missed = 0;
        double counted = 0;
        for (const Measured &one : all) {
            for (int dash = 0; dash < DashCount; ++dash) {
                const double truth = one.truth.dashSnrDb[std::size_t(dash)];
                if (truth < -15)
                    continue;
                ++counted;
                const DashMeasurement &measured = one.heard.analysis.dashes[std::size_t(dash)];
                if (!measured.heard) {
                    ++missed;
                    continue;
                }
                errors.push_back(measured.snrDb - truth);
                // The ideal filter's estimate: its energy less the noise's, over a second in 2500 Hz.
                const double idealSnr = (one.idealScore[std::size_t(dash)] - 1) / (0.995 * 2500);
                idealErrors.push_back(10 * std::log10(std::max(idealSnr, 1e-6)) - truth);
            }
            if (one.heard.analysis.heard())
                delayErrors.push_back(std::abs(one.heard.analysis.delayMs - one.delayMs));
        }
        auto meanOf = [](const std::vector<double> &values) {
            double sum = 0;
            for (double value : values)
                sum += value;
            return values.empty() ? std::nan("") : sum / double(values.size());
        };
        auto spreadOf = [&](const std::vector<double> &values) {
            const double mean = meanOf(values);
            double sum = 0;
            for (double value : values)
                sum += (value - mean) * (value - mean);
            return values.size() < 2 ? std::nan("") : std::sqrt(sum / double(values.size() - 1));
        };
        bench::result("hearing_snr_bias_db", meanOf(errors));
        bench::result("hearing_snr_bias_ideal_db", meanOf(idealErrors));
        bench::result("hearing_snr_spread_db", spreadOf(errors));
        bench::result("hearing_snr_spread_ideal_db", spreadOf(idealErrors));
        bench::result("hearing_missed_pct", counted > 0 ? 100 * missed / counted : std::nan(""));
        bench::result("hearing_delay_error_p95_ms",
            delayErrors.empty() ? std::nan("") : bench::percentile(delayErrors, 0.95));
        bench::result("hearing_delay_error_median_ms",
            delayErrors.empty() ? std::nan("") : bench::percentile(delayErrors, 0.5));
    }

    // Cost: one slot at 48 kHz, from the samples to the result, beside one pass of the ideal filter
    // over the same slot's four dashes.
    {
        RecordingRecipe recipe = base;
        recipe.sampleRate = 48000;
        recipe.snrDb = 5;
        recipe.startUs = StartUs;
        recipe.seconds = 10 * 5;
        const Recording recording = makeRecording(recipe);
        std::vector<double> perSlot;
        std::vector<double> reference;
        double keep = 0;
        for (int round = 0; round < 5; ++round) {
            BeaconListener listener({0, 700, false});
            for (std::size_t from = 0; from + 4800 <= recording.samples.size(); from += 4800) {
                AudioBlock block;
                block.sampleRate = recipe.sampleRate;
                block.startUs = StartUs + qint64(from) * 1'000'000 / recipe.sampleRate;
                block.samples.assign(recording.samples.begin() + std::ptrdiff_t(from),
                    recording.samples.begin() + std::ptrdiff_t(from + 4800));
                const double start = threadCpuMs();
                keep += double(listener.push(block).size());
                perSlot.push_back(threadCpuMs() - start);
            }
            const double start = threadCpuMs();
            for (int slot = 0; slot < 5; ++slot) {
                std::complex<double> sum {};
                for (std::size_t i = std::size_t(slot) * 480000 + 130000;
                     i < std::size_t(slot) * 480000 + 330000; ++i)
                    sum += double(recording.samples[i])
                        * std::polar(1.0, -2 * std::numbers::pi * 700 * double(i) / 48000);
                keep += std::norm(sum);
            }
            reference.push_back((threadCpuMs() - start) / 5);
        }
        // The blocks' costs summed slot by slot: a tenth of a second each, 100 to a slot.
        double total = 0;
        for (double ms : perSlot)
            total += ms;
        bench::result("hearing_slot_cpu_ms", total / (double(perSlot.size()) / 100));
        bench::result("hearing_slot_cpu_ref_ms", bench::median(reference));
        if (keep < 0)
            return 1;
    }
    return 0;
}
