#include "slot_analysis.h"

#include "kissfft_library.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Sample = std::complex<float>;

// The short-time spectrum that finds the noise floor and the carriers: 64 samples (64 ms, 16 Hz
// bins), a Hann window, one frame every 4 samples.
constexpr int FrameLength = 64;
constexpr int FrameHop = 4;
// The long transforms that find the tone in the call sign and the first dash (at most 5.6 s) and
// measure each dash (a second), padded to 8192 samples (0.12 Hz bins).
constexpr int FineLength = 8192;
constexpr double FineSearchHz = 0.5; // how far the tone may lie from the search's, once the delay is known
constexpr double DelayStepMs = 8; // the search's steps in delay
constexpr double DashSearchHz = 0.6; // how far each dash's own tone may wander from the first's
constexpr double EdgeGuardMs = 15; // left out at both ends of a dash, for the keying's edges
constexpr double TaperShare = 0.1; // of a dash, tapered at each end
constexpr double NoiseBandHz = 200; // the noise is measured within this much of the pitch
constexpr double CarrierAfterMs = 9050; // no beacon keys after this in its slot, however late heard
constexpr double CarrierFactor = 4; // a bin this much over the noise after the slot holds a carrier
constexpr double CarrierScore = 12; // the same test on the beacon's frequency, coherently
constexpr int CarrierRetries = 3; // carriers left out of the search, at most, before it takes what it finds
constexpr double ReferenceBandHz = 2500;
constexpr double MinimumDifference = 0.02; // of two calls' keying, for the noise of their difference

class Fft
{
public:
    explicit Fft(int length)
        : config_(kissFftLibrary()->kiss_fft_alloc(length, 0, nullptr, nullptr))
    {
    }
    ~Fft() { kiss_fft_free(config_); }
    Fft(const Fft &) = delete;
    Fft &operator=(const Fft &) = delete;
    void run(const Sample *in, Sample *out)
    {
        static_assert(sizeof(Sample) == sizeof(kiss_fft_cpx));
        kissFftLibrary()->kiss_fft(
            config_, reinterpret_cast<const kiss_fft_cpx *>(in), reinterpret_cast<kiss_fft_cpx *>(out));
    }

private:
    kiss_fft_cfg config_;
};

Fft &frameFft()
{
    thread_local Fft fft(FrameLength);
    return fft;
}

Fft &fineFft()
{
    thread_local Fft fft(FineLength);
    return fft;
}

// The peak of three neighbouring values, as a fraction of a bin from the middle one.
double parabolicPeak(double before, double middle, double after)
{
    const double curve = before - 2 * middle + after;
    if (curve >= 0)
        return 0;
    return std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
}

double median(std::vector<float> &values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Samples and the times of the template in them.
class SlotClock
{
public:
    explicit SlotClock(const SlotSignal &signal)
        : rate_(signal.rate)
        , first_(signal.firstSampleS)
        , count_(static_cast<long>(signal.samples.size()))
    {
    }
    // The sample at `ms` after the start of the slot, heard `delay` samples late.
    [[nodiscard]] long at(double ms, long delay = 0) const
    {
        return std::lround((ms / 1000 - first_) * rate_) + delay;
    }
    [[nodiscard]] long clip(long index) const { return std::clamp(index, 0L, count_); }
    [[nodiscard]] double rate() const { return rate_; }
    [[nodiscard]] long count() const { return count_; }

private:
    double rate_;
    double first_;
    long count_;
};

struct Spectrogram
{
    int frames = 0;
    std::vector<float> power; // frame-major: power[frame * FrameLength + bin]
    double windowSquares = 0;
};

Spectrogram spectrogram(const SlotSignal &signal)
{
    Spectrogram result;
    const long count = static_cast<long>(signal.samples.size());
    result.frames = count < FrameLength ? 0 : int((count - FrameLength) / FrameHop + 1);
    result.power.resize(static_cast<std::size_t>(result.frames) * FrameLength);
    std::array<float, FrameLength> window {};
    for (int i = 0; i < FrameLength; ++i) {
        window[static_cast<std::size_t>(i)]
            = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / FrameLength));
        result.windowSquares
            += double(window[static_cast<std::size_t>(i)]) * window[static_cast<std::size_t>(i)];
    }
    std::array<Sample, FrameLength> in {};
    std::array<Sample, FrameLength> out {};
    for (int frame = 0; frame < result.frames; ++frame) {
        const Sample *from = &signal.samples[static_cast<std::size_t>(frame) * FrameHop];
        for (int i = 0; i < FrameLength; ++i)
            in[static_cast<std::size_t>(i)] = from[i] * window[static_cast<std::size_t>(i)];
        frameFft().run(in.data(), out.data());
        float *row = &result.power[static_cast<std::size_t>(frame) * FrameLength];
        for (int bin = 0; bin < FrameLength; ++bin)
            row[bin] = std::norm(out[static_cast<std::size_t>(bin)]);
    }
    return result;
}

// The signal turned so that `hz` lies at zero.
std::vector<Sample> shifted(const SlotSignal &signal, double hz)
{
    std::vector<Sample> result(signal.samples.size());
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hz / signal.rate);
    std::complex<double> turn {1, 0};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = signal.samples[i] * Sample(float(turn.real()), float(turn.imag()));
        turn *= step;
        if ((i & 1023) == 0)
            turn /= std::abs(turn);
    }
    return result;
}

// The strongest tone within `searchHz` of zero in samples [begin, end): its offset and its energy
// (the squared magnitude of the samples' sum turned to that offset).
struct Peak
{
    double hz = 0;
    double energy = 0;
    double weights = 0; // the window's sum: a steady tone's amplitude is energy's root over this
    double squares = 0; // the sum of its squares: the noise's energy is this times its power
};

// The same over several ranges at once, with the samples between them left out: the ranges keep
// their places in time, so a tone that runs on through them adds up coherently.
struct Range
{
    long begin;
    long end;
};

Peak finePeak(const std::vector<Sample> &samples, const std::vector<Range> &ranges, double rate,
    double searchHz, bool tapered = false)
{
    std::vector<Sample> in(FineLength);
    std::vector<Sample> out(FineLength);
    const long origin = ranges.front().begin;
    double weights = 0;
    double squares = 0;
    for (const Range &range : ranges) {
        const long length = range.end - range.begin;
        const long taper = tapered ? std::lround(TaperShare * double(length)) : 0;
        for (long i = std::max(range.begin, origin); i < range.end && i - origin < FineLength; ++i) {
            // A cosine taper at both ends keeps a strong tone beside the one measured out of it.
            const long fromEdge = std::min(i - range.begin, range.end - 1 - i);
            const double weight = fromEdge >= taper
                ? 1.0
                : 0.5 - 0.5 * std::cos(std::numbers::pi * (double(fromEdge) + 0.5) / double(taper));
            in[static_cast<std::size_t>(i - origin)] = samples[static_cast<std::size_t>(i)] * float(weight);
            weights += weight;
            squares += weight * weight;
        }
    }
    fineFft().run(in.data(), out.data());
    const double binHz = rate / FineLength;
    const int reach = int(searchHz / binHz);
    auto energyAt = [&](int bin) {
        return double(std::norm(out[static_cast<std::size_t>((bin + FineLength) % FineLength)]));
    };
    int best = 0;
    for (int bin = -reach; bin <= reach; ++bin) {
        if (energyAt(bin) > energyAt(best))
            best = bin;
    }
    const double fraction = parabolicPeak(energyAt(best - 1), energyAt(best), energyAt(best + 1));
    // The energy at the interpolated frequency, summed directly.
    const double hz = (best + fraction) * binHz;
    std::complex<double> sum {};
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
    std::complex<double> turn {1, 0};
    for (long i = 0; i < FineLength; ++i) {
        sum += std::complex<double>(in[static_cast<std::size_t>(i)]) * turn;
        turn *= step;
    }
    return {hz, std::max(std::norm(sum), energyAt(best)), weights, squares};
}

// A beacon's whole keying (the dashes at their amplitudes) summed at the tone, at its best delay
// within `longestDelay` samples, from the running sums of the samples.
struct Fit
{
    struct Part
    {
        long begin;
        long end;
        double weight;
    };
    std::vector<Part> parts; // at the best delay
    double squares = 0; // the weights' squares over the samples
    double amplitude = 0; // in deviations of the noise
};

Fit bestFit(const KeyingTemplate &keying, const std::vector<Sample> &sums, const SlotClock &clock,
    long longestDelay, double noise)
{
    std::vector<Fit::Part> base;
    for (const KeyDown &key : keying.keyDowns)
        base.push_back({clock.at(key.startMs), clock.at(key.endMs), std::sqrt(key.level)});
    Fit fit;
    double best = -1;
    long bestLate = 0;
    for (long late = 0; late <= longestDelay; ++late) {
        std::complex<double> sum {};
        double squares = 0;
        for (const Fit::Part &part : base) {
            const long begin = clock.clip(part.begin + late);
            const long end = clock.clip(part.end + late);
            sum += part.weight
                * std::complex<double>(
                    sums[static_cast<std::size_t>(end)] - sums[static_cast<std::size_t>(begin)]);
            squares += part.weight * part.weight * double(end - begin);
        }
        const double energy = std::norm(sum) / std::max(squares, 1.0);
        if (energy > best) {
            best = energy;
            bestLate = late;
            fit.squares = std::max(squares, 1.0);
        }
    }
    for (const Fit::Part &part : base)
        fit.parts.push_back(
            {clock.clip(part.begin + bestLate), clock.clip(part.end + bestLate), part.weight});
    fit.amplitude = std::sqrt(best / noise);
    return fit;
}

// How far one fit leads another, in deviations of the noise of their difference: the calls share
// much of their keying, and the noise where they share it adds to both alike.
double lead(const Fit &mine, const Fit &theirs)
{
    double shared = 0;
    for (const Fit::Part &a : mine.parts) {
        for (const Fit::Part &b : theirs.parts)
            shared += a.weight * b.weight
                * double(std::max(0L, std::min(a.end, b.end) - std::max(a.begin, b.begin)));
    }
    const double alike = shared / std::sqrt(mine.squares * theirs.squares);
    return (mine.amplitude - theirs.amplitude) / std::sqrt(std::max(1 - alike, MinimumDifference));
}

} // namespace

SlotAnalysis analyseSlot(const SlotSignal &signal, int due, const AnalysisLimits &limits)
{
    SlotAnalysis result;
    const std::vector<KeyingTemplate> &templates = beaconTemplates();
    const SlotClock clock(signal);
    const double rate = signal.rate;
    // Without KissFFT nothing is measured: the slot is not heard (the listener has said why).
    if (!kissFftLibrary() || due < 0 || due >= int(templates.size()) || clock.count() < long(rate * 9))
        return result;

    // 1. The short-time spectrum, the noise in it and the bins that hold a carrier after the slot.
    const Spectrogram spectrum = spectrogram(signal);
    const double binHz = rate / FrameLength;
    const int noiseReach = int(NoiseBandHz / binHz);
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(spectrum.frames) * (2 * noiseReach + 1));
    for (int frame = 0; frame < spectrum.frames; ++frame) {
        for (int bin = -noiseReach; bin <= noiseReach; ++bin)
            values.push_back(spectrum.power[static_cast<std::size_t>(frame) * FrameLength
                + (bin + FrameLength) % FrameLength]);
    }
    const double floor = std::max(median(values) / std::numbers::ln2, std::numeric_limits<double>::min());
    const int tailFrom
        = std::clamp(int(clock.at(CarrierAfterMs) - FrameLength / 2) / FrameHop, 0, spectrum.frames);
    std::array<bool, FrameLength> masked {};
    for (int bin = -noiseReach; bin <= noiseReach; ++bin) {
        double tail = 0;
        for (int frame = tailFrom; frame < spectrum.frames; ++frame)
            tail += spectrum.power[static_cast<std::size_t>(frame) * FrameLength
                + (bin + FrameLength) % FrameLength];
        if (spectrum.frames > tailFrom && tail / (spectrum.frames - tailFrom) > CarrierFactor * floor) {
            for (int near = bin - 1; near <= bin + 1; ++near)
                masked[static_cast<std::size_t>((near + FrameLength) % FrameLength)] = true;
        }
    }

    // 2. The tone and the delay: the call sign and the first dash, sent at the same power, summed
    // coherently at every frequency within the search, for each delay in steps short against a dot.
    const KeyingTemplate &dueKeying = templates[static_cast<std::size_t>(due)];
    auto callRanges = [&](long late) {
        std::vector<Range> ranges;
        for (const KeyDown &key : dueKeying.keyDowns) {
            if (key.dash <= 0)
                ranges.push_back(
                    {clock.clip(clock.at(key.startMs, late)), clock.clip(clock.at(key.endMs, late))});
        }
        return ranges;
    };
    const double fineBinHz = rate / FineLength;
    const int fineReach = int(limits.searchHz / fineBinHz);
    const long delayStep = std::max(1L, std::lround(DelayStepMs / 1000 * rate));
    const long longestDelay = std::lround(limits.maxDelayMs / 1000 * rate);
    std::vector<Sample> in(FineLength);
    std::vector<Sample> out(FineLength);
    long coarseDelay = 0;
    double coarseHz = 0;
    auto search = [&] {
        double bestEnergy = -1;
        for (long late = 0; late <= longestDelay; late += delayStep) {
            const std::vector<Range> ranges = callRanges(late);
            const long origin = ranges.front().begin;
            std::fill(in.begin(), in.end(), Sample {});
            for (const Range &range : ranges) {
                for (long i = range.begin; i < range.end && i - origin < FineLength; ++i)
                    in[static_cast<std::size_t>(i - origin)] = signal.samples[static_cast<std::size_t>(i)];
            }
            fineFft().run(in.data(), out.data());
            auto energyAt = [&](int bin) {
                return double(std::norm(out[static_cast<std::size_t>((bin + FineLength) % FineLength)]));
            };
            for (int bin = -fineReach; bin <= fineReach; ++bin) {
                const int column = (int(std::lround(bin * fineBinHz / binHz)) + FrameLength) % FrameLength;
                if (masked[static_cast<std::size_t>(column)] || energyAt(bin) <= bestEnergy)
                    continue;
                bestEnergy = energyAt(bin);
                coarseDelay = late;
                coarseHz
                    = (bin + parabolicPeak(energyAt(bin - 1), energyAt(bin), energyAt(bin + 1))) * fineBinHz;
            }
        }
        return bestEnergy >= 0;
    };
    // The frames that hold no edge of the due call's keying, with the clicks around them.
    const long clickGuard = std::lround(0.010 * rate);
    std::vector<bool> quiet(static_cast<std::size_t>(spectrum.frames));
    auto findQuiet = [&] {
        std::fill(quiet.begin(), quiet.end(), true);
        for (const KeyDown &key : dueKeying.keyDowns) {
            const long begin = clock.at(key.startMs, coarseDelay) - clickGuard - FrameLength;
            const long end = clock.at(key.endMs, coarseDelay) + clickGuard;
            for (long frame = std::max(0L, begin / FrameHop + 1);
                 frame <= end / FrameHop && frame < spectrum.frames; ++frame)
                quiet[static_cast<std::size_t>(frame)] = false;
        }
    };
    // A tone found that is as loud between the keying as during it is a carrier that came and went
    // within the slot: it is left out, and the search goes on without it.
    int bestBin = 0;
    for (int attempt = 0;; ++attempt) {
        if (!search())
            return result; // every bin holds a carrier
        bestBin = int(std::lround(coarseHz / binHz));
        findQuiet();
        double between = 0;
        int frames = 0;
        for (int frame = 0; frame < spectrum.frames; ++frame) {
            if (quiet[static_cast<std::size_t>(frame)]) {
                between += spectrum.power[static_cast<std::size_t>(frame) * FrameLength
                    + (bestBin + FrameLength) % FrameLength];
                ++frames;
            }
        }
        if (attempt == CarrierRetries || frames == 0 || between / frames <= CarrierFactor * floor)
            break;
        for (int near = bestBin - 1; near <= bestBin + 1; ++near)
            masked[static_cast<std::size_t>((near + FrameLength) % FrameLength)] = true;
    }

    // The noise floor again, away from the tone and from the keying's clicks, per sample, and per hertz.
    values.clear();
    for (const bool quietOnly : {true, false}) {
        for (int frame = 0; frame < spectrum.frames; ++frame) {
            if (quietOnly && !quiet[static_cast<std::size_t>(frame)])
                continue;
            for (int bin = -noiseReach; bin <= noiseReach; ++bin) {
                if (std::abs(bin - bestBin) > 4)
                    values.push_back(spectrum.power[static_cast<std::size_t>(frame) * FrameLength
                        + (bin + FrameLength) % FrameLength]);
            }
        }
        if (values.size() >= 2000)
            break;
    }
    const double noise = std::max(
        median(values) / std::numbers::ln2 / spectrum.windowSquares, std::numeric_limits<double>::min());
    result.noiseDb = 10 * std::log10(noise / rate * ReferenceBandHz);

    // 3. The first dash's tone, finely, then the delay to the sample by the envelope at that tone.
    const long guard = std::lround(EdgeGuardMs / 1000 * rate);
    std::vector<Sample> turned = shifted(signal, coarseHz);
    const Peak first = finePeak(turned, callRanges(coarseDelay), rate, FineSearchHz);
    const double toneHz = coarseHz + first.hz;
    turned = shifted(signal, toneHz);

    std::vector<Sample> sums(turned.size() + 1);
    for (std::size_t i = 0; i < turned.size(); ++i)
        sums[i + 1] = sums[i] + turned[i];
    // The delay to the sample: the call sign and the first dash summed at the tone, around the
    // search's step.
    long delay = coarseDelay;
    {
        auto energyAt = [&](long late) {
            Sample sum {};
            for (const Range &range : callRanges(late))
                sum += sums[static_cast<std::size_t>(range.end)]
                    - sums[static_cast<std::size_t>(range.begin)];
            return double(std::norm(sum));
        };
        std::vector<double> energies;
        const long from = std::max(0L, coarseDelay - delayStep);
        const long to = std::min(longestDelay, coarseDelay + delayStep);
        for (long late = from; late <= to; ++late)
            energies.push_back(energyAt(late));
        const auto best = std::max_element(energies.begin(), energies.end());
        const auto index = best - energies.begin();
        delay = from + index;
        const double before = index > 0 ? *(best - 1) : *best;
        const double after = best + 1 != energies.end() ? *(best + 1) : *best;
        result.delayMs = (double(delay) + parabolicPeak(before, *best, after)) / rate * 1000;
        long onSamples = 0;
        for (const Range &range : callRanges(delay))
            onSamples += range.end - range.begin;
        result.callScore = *best / (noise * double(std::max(1L, onSamples)));
    }
    // The call sign, against every other beacon's.
    std::vector<Fit> fits;
    for (const KeyingTemplate &keying : templates)
        fits.push_back(bestFit(keying, sums, clock, longestDelay, noise));
    result.callMargin = std::numeric_limits<double>::infinity();
    for (std::size_t beacon = 0; beacon < templates.size(); ++beacon) {
        if (int(beacon) != due)
            result.callMargin
                = std::min(result.callMargin, lead(fits[static_cast<std::size_t>(due)], fits[beacon]));
    }
    result.callVerified = result.callMargin >= limits.callMargin;

    // 4. Each dash on its own: its energy at the tone against the noise in its bandwidth, and whether
    // a steady tone after the slot sits on the same frequency.
    const long afterLast = clock.clip(clock.at(dueKeying.dash(DashCount - 1).endMs, delay) + guard);
    double carrierPower = 0;
    if (clock.count() - afterLast > long(rate / 5)) {
        std::complex<double> sum {};
        for (long i = afterLast; i < clock.count(); ++i)
            sum += std::complex<double>(turned[static_cast<std::size_t>(i)]);
        const double samples = double(clock.count() - afterLast);
        const double carrierScore = std::norm(sum) / (noise * samples);
        if (carrierScore > CarrierScore) {
            result.carrier = true;
            carrierPower = (carrierScore - 1) * noise / samples;
        }
    }
    for (int index = 0; index < DashCount; ++index) {
        const KeyDown &key = dueKeying.dash(index);
        const long begin = clock.clip(clock.at(key.startMs, delay) + guard);
        const long end = clock.clip(clock.at(key.endMs, delay) - guard);
        DashMeasurement &dash = result.dashes[static_cast<std::size_t>(index)];
        if (end - begin < long(rate / 10))
            continue;
        const Peak peak = finePeak(turned, {{begin, end}}, rate, DashSearchHz, true);
        dash.score = peak.energy / (noise * peak.squares);
        const double power = (peak.energy - noise * peak.squares) / (peak.weights * peak.weights);
        // The first dash goes with the call sign before it, sent at the same power: heard when both
        // together stand out of the noise and the dash holds its part.
        const bool stands = index == 0
            ? result.callScore > limits.callThreshold && dash.score > limits.firstDashThreshold
            : dash.score > limits.dashThreshold;
        dash.heard = stands && power > CarrierFactor * carrierPower;
        dash.offsetHz = toneHz + peak.hz;
        dash.snrDb = 10 * std::log10(std::max(power, noise * 1e-6) / (noise / rate * ReferenceBandHz));
    }
    result.offsetHz = toneHz;
    return result;
}
