#include "slot_analysis.h"

#include "kissfft_library.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Sample = std::complex<float>;

// The short-time spectrum that finds the tone and the keying: 64 samples (64 ms, 16 Hz bins), a
// Hann window, one frame every 4 samples.
constexpr int FrameLength = 64;
constexpr int FrameHop = 4;
// The long transforms that measure a dash: a second of samples padded to 8192 (0.12 Hz bins).
constexpr int FineLength = 8192;
constexpr double FineSearchHz = 10; // how far the first dash's tone may lie from the coarse search's
constexpr double DashSearchHz = 0.6; // how far each dash's own tone may wander from the first's
constexpr double EdgeGuardMs = 15;
constexpr double TaperShare = 0.1; // of a dash, tapered at each end // left out at both ends of a dash, for the keying's edges
constexpr int EnvelopeLength = 16; // samples averaged for the keying's envelope
constexpr double NoiseBandHz = 200; // the noise is measured within this much of the pitch
constexpr double CarrierAfterMs = 9050; // no beacon keys after this in its slot, however late heard
constexpr double CarrierFactor = 4; // a bin this much over the noise after the slot holds a carrier
constexpr double CarrierScore = 12; // the same test on the beacon's frequency, coherently
constexpr double ReferenceBandHz = 2500;

class Fft
{
public:
    explicit Fft(int length)
        : config_(kissFftLibrary().kiss_fft_alloc(length, 0, nullptr, nullptr))
    {
    }
    ~Fft() { kiss_fft_free(config_); }
    Fft(const Fft &) = delete;
    Fft &operator=(const Fft &) = delete;
    void run(const Sample *in, Sample *out)
    {
        static_assert(sizeof(Sample) == sizeof(kiss_fft_cpx));
        kissFftLibrary().kiss_fft(config_, reinterpret_cast<const kiss_fft_cpx *>(in), reinterpret_cast<kiss_fft_cpx *>(out));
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
    [[nodiscard]] long at(double ms, long delay = 0) const { return std::lround((ms / 1000 - first_) * rate_) + delay; }
    [[nodiscard]] long clip(long index) const { return std::clamp(index, 0L, count_); }
    [[nodiscard]] double rate() const { return rate_; }
    [[nodiscard]] long count() const { return count_; }

private:
    double rate_;
    double first_;
    long count_;
};

// A template as weights over ranges of `unit` samples: the key-downs at their levels, everything else in the
// slot at one negative weight that makes the sum zero, so that a steady tone or the noise floor
// scores nothing on average.
struct Weighted
{
    struct Range
    {
        long begin;
        long end;
        double weight;
    };
    std::vector<Range> ranges; // the key-downs, delay 0
    double offWeight = 0;
    double squares = 0; // the sum of the squared weights over the slot, for the score's deviation
};

Weighted weighted(const KeyingTemplate &keying, const SlotClock &clock, long unit, long units)
{
    Weighted result;
    long on = 0;
    double sum = 0;
    for (const KeyDown &key : keying.keyDowns) {
        const long begin = clock.at(key.startMs) / unit;
        const long end = clock.at(key.endMs) / unit;
        result.ranges.push_back({begin, end, key.level});
        on += end - begin;
        sum += key.level * double(end - begin);
        result.squares += key.level * key.level * double(end - begin);
    }
    const long off = std::max(1L, units - on);
    result.offWeight = sum / double(off);
    result.squares += result.offWeight * result.offWeight * double(off);
    return result;
}

// The template's score over a running sum of power, `delay` units late.
double score(const Weighted &keying, const std::vector<double> &running, long delay)
{
    const long last = static_cast<long>(running.size()) - 1;
    auto sumOver = [&](long begin, long end) {
        return running[static_cast<std::size_t>(std::clamp(end, 0L, last))]
            - running[static_cast<std::size_t>(std::clamp(begin, 0L, last))];
    };
    double on = 0;
    double onPlain = 0;
    for (const Weighted::Range &range : keying.ranges) {
        const double part = sumOver(range.begin + delay, range.end + delay);
        on += range.weight * part;
        onPlain += part;
    }
    return on - keying.offWeight * (running.back() - onPlain);
}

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
        window[static_cast<std::size_t>(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / FrameLength));
        result.windowSquares += double(window[static_cast<std::size_t>(i)]) * window[static_cast<std::size_t>(i)];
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

Peak finePeak(const std::vector<Sample> &samples, const std::vector<Range> &ranges, double rate, double searchHz,
    bool tapered = false)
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
            const double weight
                = fromEdge >= taper ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * (double(fromEdge) + 0.5) / double(taper));
            in[static_cast<std::size_t>(i - origin)] = samples[static_cast<std::size_t>(i)] * float(weight);
            weights += weight;
            squares += weight * weight;
        }
    }
    fineFft().run(in.data(), out.data());
    const double binHz = rate / FineLength;
    const int reach = int(searchHz / binHz);
    auto energyAt = [&](int bin) { return double(std::norm(out[static_cast<std::size_t>((bin + FineLength) % FineLength)])); };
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

} // namespace

SlotAnalysis analyseSlot(const SlotSignal &signal, int due, const AnalysisLimits &limits)
{
    SlotAnalysis result;
    const std::vector<KeyingTemplate> &templates = beaconTemplates();
    const SlotClock clock(signal);
    const double rate = signal.rate;
    if (due < 0 || due >= int(templates.size()) || clock.count() < long(rate * 9))
        return result;

    // 1. The short-time spectrum, the noise in it and the bins that hold a carrier after the slot.
    const Spectrogram spectrum = spectrogram(signal);
    const double binHz = rate / FrameLength;
    const int searchReach = int(std::ceil(limits.searchHz / binHz));
    const int noiseReach = int(NoiseBandHz / binHz);
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(spectrum.frames) * (2 * noiseReach + 1));
    for (int frame = 0; frame < spectrum.frames; ++frame) {
        for (int bin = -noiseReach; bin <= noiseReach; ++bin)
            values.push_back(spectrum.power[static_cast<std::size_t>(frame) * FrameLength + (bin + FrameLength) % FrameLength]);
    }
    const double floor = std::max(median(values) / std::numbers::ln2, std::numeric_limits<double>::min());
    const int tailFrom = std::clamp(int(clock.at(CarrierAfterMs) - FrameLength / 2) / FrameHop, 0, spectrum.frames);
    std::array<bool, FrameLength> masked {};
    for (int bin = -noiseReach; bin <= noiseReach; ++bin) {
        double tail = 0;
        for (int frame = tailFrom; frame < spectrum.frames; ++frame)
            tail += spectrum.power[static_cast<std::size_t>(frame) * FrameLength + (bin + FrameLength) % FrameLength];
        if (spectrum.frames > tailFrom && tail / (spectrum.frames - tailFrom) > CarrierFactor * floor) {
            for (int near = bin - 1; near <= bin + 1; ++near)
                masked[static_cast<std::size_t>((near + FrameLength) % FrameLength)] = true;
        }
    }

    // 2. The tone and the delay: the due call's template over each bin's power, every frame late up to
    // the longest delay.
    const Weighted coarse = weighted(templates[static_cast<std::size_t>(due)], clock, FrameHop, spectrum.frames);
    const long frameDelays = std::lround(limits.maxDelayMs / 1000 * rate / FrameHop);
    std::vector<double> running(static_cast<std::size_t>(spectrum.frames) + 1);
    std::vector<double> bestPerBin(2 * searchReach + 1, -std::numeric_limits<double>::infinity());
    int bestBin = 0;
    long bestFrameDelay = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    // A frame counts from its middle sample.
    const long frameMiddle = FrameLength / 2 / FrameHop;
    for (int bin = -searchReach; bin <= searchReach; ++bin) {
        const std::size_t column = static_cast<std::size_t>((bin + FrameLength) % FrameLength);
        if (masked[column])
            continue;
        for (int frame = 0; frame < spectrum.frames; ++frame)
            running[static_cast<std::size_t>(frame) + 1] = running[static_cast<std::size_t>(frame)]
                + spectrum.power[static_cast<std::size_t>(frame) * FrameLength + column];
        for (long delay = 0; delay <= frameDelays; ++delay) {
            const double value = score(coarse, running, delay - frameMiddle);
            double &perBin = bestPerBin[static_cast<std::size_t>(bin + searchReach)];
            perBin = std::max(perBin, value);
            if (value > bestScore) {
                bestScore = value;
                bestBin = bin;
                bestFrameDelay = delay;
            }
        }
    }
    if (!std::isfinite(bestScore))
        return result; // every bin holds a carrier
    auto perBin = [&](int bin) {
        if (bin < -searchReach || bin > searchReach)
            return bestScore;
        const double value = bestPerBin[static_cast<std::size_t>(bin + searchReach)];
        return std::isfinite(value) ? value : bestScore;
    };
    const double coarseHz = (bestBin + parabolicPeak(perBin(bestBin - 1), bestScore, perBin(bestBin + 1))) * binHz;

    // The noise floor again, away from the tone and from the keying's clicks: from the frames that
    // hold no edge of the due call's keying, per sample, and per hertz.
    const long coarseDelay = bestFrameDelay * FrameHop;
    const long clickGuard = std::lround(0.010 * rate);
    std::vector<bool> quiet(static_cast<std::size_t>(spectrum.frames), true);
    for (const KeyDown &key : templates[static_cast<std::size_t>(due)].keyDowns) {
        const long begin = clock.at(key.startMs, coarseDelay) - clickGuard - FrameLength;
        const long end = clock.at(key.endMs, coarseDelay) + clickGuard;
        for (long frame = std::max(0L, begin / FrameHop + 1); frame <= end / FrameHop && frame < spectrum.frames; ++frame)
            quiet[static_cast<std::size_t>(frame)] = false;
    }
    values.clear();
    for (const bool quietOnly : {true, false}) {
        for (int frame = 0; frame < spectrum.frames; ++frame) {
            if (quietOnly && !quiet[static_cast<std::size_t>(frame)])
                continue;
            for (int bin = -noiseReach; bin <= noiseReach; ++bin) {
                if (std::abs(bin - bestBin) > 4)
                    values.push_back(spectrum.power[static_cast<std::size_t>(frame) * FrameLength + (bin + FrameLength) % FrameLength]);
            }
        }
        if (values.size() >= 2000)
            break;
    }
    const double noise = std::max(median(values) / std::numbers::ln2 / spectrum.windowSquares, std::numeric_limits<double>::min());
    result.noiseDb = 10 * std::log10(noise / rate * ReferenceBandHz);

    // 3. The first dash's tone, finely, then the delay to the sample by the envelope at that tone.
    const long guard = std::lround(EdgeGuardMs / 1000 * rate);
    const KeyingTemplate &dueKeying = templates[static_cast<std::size_t>(due)];
    std::vector<Sample> turned = shifted(signal, coarseHz);
    // The call sign and the first dash, sent at the same power, find it together: the dash's second
    // keeps the call's dots from pulling the peak one dot rate aside.
    std::vector<Range> call;
    for (const KeyDown &key : dueKeying.keyDowns) {
        if (key.dash <= 0)
            call.push_back({clock.clip(clock.at(key.startMs, coarseDelay)), clock.clip(clock.at(key.endMs, coarseDelay))});
    }
    const Peak first = finePeak(turned, call, rate, FineSearchHz);
    const double toneHz = coarseHz + first.hz;
    turned = shifted(signal, toneHz);

    std::vector<double> envelope(turned.size() + 1);
    {
        std::vector<Sample> sums(turned.size() + 1);
        for (std::size_t i = 0; i < turned.size(); ++i)
            sums[i + 1] = sums[i] + turned[i];
        const long count = clock.count();
        for (long i = 0; i < count; ++i) {
            const long from = std::max(0L, i - EnvelopeLength / 2);
            const long to = std::min(count, i + EnvelopeLength / 2);
            const Sample mean = (sums[static_cast<std::size_t>(to)] - sums[static_cast<std::size_t>(from)]) / float(to - from);
            envelope[static_cast<std::size_t>(i) + 1] = envelope[static_cast<std::size_t>(i)] + std::norm(mean);
        }
    }
    const long sampleDelays = std::lround(limits.maxDelayMs / 1000 * rate);
    const double envelopeNoise = noise / EnvelopeLength;
    std::vector<double> fits;
    long delay = 0;
    double dueFit = -std::numeric_limits<double>::infinity();
    double otherFit = -std::numeric_limits<double>::infinity();
    for (std::size_t beacon = 0; beacon < templates.size(); ++beacon) {
        const Weighted keying = weighted(templates[beacon], clock, 1, clock.count());
        const double deviation = envelopeNoise * std::sqrt(EnvelopeLength * keying.squares);
        fits.assign(static_cast<std::size_t>(sampleDelays) + 1, 0);
        for (long late = 0; late <= sampleDelays; ++late)
            fits[static_cast<std::size_t>(late)] = score(keying, envelope, late) / deviation;
        const auto best = std::max_element(fits.begin(), fits.end());
        if (int(beacon) == due) {
            dueFit = *best;
            delay = best - fits.begin();
            const double before = delay > 0 ? fits[static_cast<std::size_t>(delay) - 1] : *best;
            const double after = delay < sampleDelays ? fits[static_cast<std::size_t>(delay) + 1] : *best;
            result.delayMs = (double(delay) + parabolicPeak(before, *best, after)) / rate * 1000;
        } else {
            otherFit = std::max(otherFit, *best);
        }
    }
    result.callMargin = dueFit - otherFit;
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
        dash.heard = dash.score > (index == 0 ? limits.firstDashThreshold : limits.dashThreshold)
            && power > CarrierFactor * carrierPower;
        dash.offsetHz = toneHz + peak.hz;
        dash.snrDb = 10 * std::log10(std::max(power, noise * 1e-6) / (noise / rate * ReferenceBandHz));
    }
    result.offsetHz = toneHz;
    return result;
}
