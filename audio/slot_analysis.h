#pragma once

#include "keying.h"

#include <array>
#include <complex>
#include <vector>

// One slot's audio near the CW pitch, as the baseband converter gives it: complex samples whose
// frequencies are offsets from the pitch, covering the ten seconds of the slot.
struct SlotSignal
{
    std::vector<std::complex<float>> samples;
    double rate = 1000; // samples a second
    double firstSampleS = 0; // seconds from the start of the slot to the first sample, 0 to 1 / rate
};

struct DashMeasurement
{
    bool heard = false;
    double snrDb = 0; // in 2500 Hz; meaningful when heard
    double offsetHz = 0; // the dash's own tone, from the pitch; meaningful when heard
    double score = 0; // the dash's energy against the noise in its own bandwidth (1 for noise alone)
};

struct SlotAnalysis
{
    bool callVerified = false;
    bool carrier = false; // a steady tone sat on the beacon's frequency outside its keying
    double offsetHz = 0; // the tone found, from the pitch, as heard in the audio
    double delayMs = 0; // from the start of the slot to the first key-down, as heard
    double callScore = 0; // the call sign and the first dash together, against the noise in their bandwidth
    double callMargin
        = 0; // the due call's lead over the closest other, in deviations of their difference's noise
    double noiseDb = 0; // the noise power in 2500 Hz, in dB of full scale squared
    std::array<DashMeasurement, DashCount> dashes;
    [[nodiscard]] bool anyDashHeard() const
    {
        for (const DashMeasurement &dash : dashes) {
            if (dash.heard)
                return true;
        }
        return false;
    }
    [[nodiscard]] bool heard() const { return callVerified && anyDashHeard(); }
};

// The search limits and the decision thresholds.
struct AnalysisLimits
{
    double searchHz = 150; // the tone is looked for within this much of the pitch
    double maxDelayMs = 200; // and this late after the start of the slot
    // A dash is heard when its energy over the noise in its bandwidth passes these. The first dash
    // also needs the call sign and itself together over `callThreshold`: they are what the tone and
    // the delay were searched for with, so noise alone reaches higher there.
    double callThreshold = 17.5;
    double firstDashThreshold = 3;
    double dashThreshold = 6.5;
    // How far the due call's keying must beat every other beacon's, in deviations of the noise where
    // the two differ.
    double callMargin = 2;
};

// Measures the slot of the beacon `due` (an index into the beacon table).
[[nodiscard]] SlotAnalysis analyseSlot(const SlotSignal &signal, int due, const AnalysisLimits &limits = {});
