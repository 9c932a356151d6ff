#pragma once

#include "audio_block.h"
#include "baseband.h"
#include "slot_analysis.h"

#include <memory>
#include <optional>
#include <vector>

// What was heard of one slot.
struct SlotHearing
{
    qint64 slotStartUs = 0;
    int band = 0; // 0 = 14.100 ... 4 = 28.200
    int beacon = 0; // the beacon due, an index into the beacon table
    // The measurement, with the offsets given as the beacon's frequency against the dial: turned round
    // for CW reverse, where a higher frequency gives a lower tone.
    SlotAnalysis analysis;
};

// The first sample of a ten-second slot at or after the moment given.
[[nodiscard]] qint64 nextSlotStartUs(qint64 momentUs);

// Listens to one band: takes the audio in blocks as it comes, cuts it into the network's ten-second
// slots by the time stamps, and measures each slot's beacon once its ten seconds are in. Holds about
// one slot of audio near the pitch, however long it listens.
class BeaconListener
{
public:
    struct Settings
    {
        int band = 0;
        double pitchHz = 700;
        bool reverse = false;
    };
    explicit BeaconListener(const Settings &settings, const AnalysisLimits &limits = {});

    // The slots this block completed, in time order. A block that does not follow on from the last
    // one in time (a gap, a jump of the clock, another sample rate), or whose stamp has wandered too
    // far from the count of samples since the stream started, starts the stream afresh.
    [[nodiscard]] std::vector<SlotHearing> push(const AudioBlock &block);

    [[nodiscard]] const Settings &settings() const { return settings_; }

private:
    void restart(const AudioBlock &block);
    [[nodiscard]] long long firstSampleAt(qint64 momentUs) const;

    Settings settings_;
    AnalysisLimits limits_;
    std::unique_ptr<BasebandConverter> converter_;
    int sampleRate_ = 0;
    qint64 originUs_ = 0; // the time of the stream's first input sample
    qint64 lastEndUs_ = 0; // where the last block ended, by its own stamp
    long long inputCount_ = 0;
    std::vector<std::complex<float>> baseband_;
    long long basebandStart_ = 0; // the output number of baseband_[0]
    qint64 nextSlotUs_ = 0;
};
