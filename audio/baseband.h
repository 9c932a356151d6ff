#pragma once

#include <complex>
#include <vector>

// Moves the audio band around the CW pitch down to zero and keeps one sample in `factor()`: a complex
// signal at about 1000 samples a second whose frequencies are offsets from the pitch. A windowed-sinc
// low-pass keeps ±220 Hz flat and everything beyond ±700 Hz from folding back into it.
class BasebandConverter
{
public:
    BasebandConverter(int sampleRate, double centreHz);

    [[nodiscard]] int factor() const { return factor_; }
    [[nodiscard]] double rate() const { return double(sampleRate_) / factor_; }
    // Seconds from input sample 0 to the moment output sample 0 stands for.
    [[nodiscard]] double outputLead() const { return (double(taps_.size()) - 1) / 2 / sampleRate_; }

    // Feeds input samples; the output samples they complete are appended to `out`.
    void push(const float *samples, std::size_t count, std::vector<std::complex<float>> &out);
    void reset();

private:
    int sampleRate_;
    int factor_;
    std::vector<float> taps_;
    std::complex<double> rotation_;
    std::complex<double> phasor_ {1, 0};
    std::vector<std::complex<float>> history_; // mixed input, twice the filter's length, wrapped
    std::size_t written_ = 0; // input samples mixed so far
    long long nextOutput_ = 0; // input index at which the next output's filter span ends
};
