/*
 * Builds a Blackman-windowed sinc low-pass for the input rate, then mixes each input sample with a
 * rotating phasor that moves the pitch to zero, and runs the full convolution only at every
 * factor-th input, so only kept outputs cost filter work.
 */
#include "baseband.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TargetRate = 1000; // Hz, roughly
constexpr double PassEdge = 220; // Hz
constexpr double StopEdge = 700; // Hz

std::vector<float> lowPass(int sampleRate)
{
    // Blackman window: about 74 dB down in the stop band, for a transition 5.5 / N of the rate wide.
    const double transition = StopEdge - PassEdge;
    // Length is 5.5 times the rate over the 480 Hz transition, made odd for a centre tap: at 48000
    // Hz, 550 becomes 551.
    int length = int(std::ceil(5.5 * sampleRate / transition)) | 1;
    const double cutoff = (PassEdge + StopEdge) / 2 / sampleRate;
    std::vector<float> taps(static_cast<std::size_t>(length));
    double sum = 0;
    const int middle = length / 2;
    for (int i = 0; i < length; ++i) {
        const double x = i - middle;
        const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double phase = 2 * std::numbers::pi * i / (length - 1);
        const double window = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
        taps[static_cast<std::size_t>(i)] = float(sinc * window);
        sum += sinc * window;
    }
    // Dividing by the sum gives the filter a gain of exactly one at zero frequency.
    for (float &tap : taps)
        tap = float(tap / sum);
    return taps;
}

} // namespace

BasebandConverter::BasebandConverter(int sampleRate, double centreHz)
    : sampleRate_(sampleRate)
    , factor_(std::max(1, int(std::lround(sampleRate / TargetRate))))
    , taps_(lowPass(sampleRate))
    , rotation_(std::polar(1.0, -2 * std::numbers::pi * centreHz / sampleRate))
{
    reset();
}

void BasebandConverter::reset()
{
    phasor_ = {1, 0};
    history_.assign(2 * taps_.size(), {});
    written_ = 0;
    // No output until a full filter length of input has been mixed.
    nextOutput_ = static_cast<long long>(taps_.size());
}

void BasebandConverter::push(const float *samples, std::size_t count, std::vector<std::complex<float>> &out)
{
    const std::size_t length = taps_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::complex<float> mixed(float(samples[i] * phasor_.real()), float(samples[i] * phasor_.imag()));
        phasor_ *= rotation_;
        if ((written_ & 1023) == 0)
            phasor_ /= std::abs(phasor_);
        // Each sample is kept twice, so the last `length` samples always lie in one run.
        const std::size_t at = written_ % length;
        history_[at] = mixed;
        history_[at + length] = mixed;
        ++written_;
        if (static_cast<long long>(written_) < nextOutput_)
            continue;
        nextOutput_ += factor_;
        // With written_ samples in, the copies from written_ % length onward hold the last length
        // samples, oldest first, matching the tap order.
        const std::complex<float> *span = &history_[written_ % length];
        float re = 0;
        float im = 0;
        for (std::size_t k = 0; k < length; ++k) {
            re += taps_[k] * span[k].real();
            im += taps_[k] * span[k].imag();
        }
        out.emplace_back(re, im);
    }
}
