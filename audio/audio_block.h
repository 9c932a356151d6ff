#pragma once

#include <QtGlobal>

#include <vector>

// A run of mono samples, full scale ±1, with the UTC time of its first sample.
struct AudioBlock
{
    std::vector<float> samples;
    int sampleRate = 0;
    qint64 startUs = 0; // microseconds since 1970-01-01 00:00 UTC
};

// The sample rates the analysis takes, in Hz.
inline constexpr int MinSampleRate = 8000;
inline constexpr int MaxSampleRate = 48000;

// The time of sample `index` of a stream whose first sample was at `startUs`.
[[nodiscard]] inline qint64 sampleTimeUs(qint64 startUs, qint64 index, int sampleRate)
{
    return startUs + (index * 1'000'000 + sampleRate / 2) / sampleRate;
}
