#pragma once

#include "keying.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

// Recordings of the beacons as a receiver in CW would hear them, made from a seed, with everything
// that the analysis must find known: each dash's SNR, the tone's offset, the delay, the sample rate.
// For the tests and the benchmarks; `make_beacon_recording` writes them to files.
struct RecordingRecipe
{
    quint64 seed = 1;
    int sampleRate = 12000;
    qint64 startUs = 0; // the UTC time of the first sample
    double seconds = 20;
    int band = 0;
    double pitchHz = 700;
    bool reverse = false; // CW reverse: a higher frequency gives a lower tone
    double noiseRms = 0.01; // of the white noise over the whole audio band, full scale 1

    bool beaconOn = true; // false: noise (and the carrier) only
    std::optional<int> beacon; // the beacon keyed in every slot instead of the one due
    double snrDb = 0; // the 100 W dash's SNR in 2500 Hz, before fading
    double stepDb = 10; // from one dash to the next
    double offsetHz = 0; // the beacon's frequency against the dial
    double delayMs = 40; // from the start of the slot to the first key-down
    double edgeMs = 5; // rise and fall of the keying
    double qsbDepthDb = 0; // fading, from peak to trough
    double qsbHz = 0.1;

    std::optional<double> carrierHz; // a steady tone at this audio frequency, from the first sample on
    double carrierSnrDb = 0; // its SNR in 2500 Hz
    double carrierSeconds = 0; // how long it lasts; 0: to the end
};

// What was sent in one slot.
struct SlotTruth
{
    qint64 slotStartUs = 0;
    int beacon = -1; // -1: no beacon keyed
    std::array<double, DashCount> dashSnrDb {}; // the mean power over each dash, faded
    double toneHz = 0; // in the audio
};

struct Recording
{
    std::vector<float> samples;
    std::vector<SlotTruth> truths; // every slot that starts inside the recording
};

[[nodiscard]] Recording makeRecording(const RecordingRecipe &recipe);

// Writes a recording as 16-bit WAV, or FLAC when the name ends in ".flac"; false when it cannot.
bool writeRecording(const QString &path, const std::vector<float> &samples, int sampleRate);
