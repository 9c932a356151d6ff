/*
 * Turns timed audio blocks into per-slot measurements. A stream is mixed down once by a
 * BasebandConverter, and output sample numbers are mapped to UTC through the stream's origin and
 * the converter's lead, so each slot's samples are picked by time alone. A slot is analysed once
 * the baseband reaches its end, then audio before the next slot is dropped.
 */
#include "beacon_listener.h"

#include "beacon_table.h"

#include <cmath>

namespace {

constexpr qint64 SlotUs = qint64 {SlotSeconds} * 1'000'000;
constexpr qint64 GapToleranceUs = 20'000; // a block this far from where the last one ended starts afresh
// The stamps of a live stream follow the sound server's reported latency and may wander slowly away
// from the count of samples; this far, and the stream starts afresh on the stamps.
constexpr qint64 DriftToleranceUs = 60'000;

} // namespace

qint64 nextSlotStartUs(qint64 momentUs)
{
    // Rounds up in both directions: 25 s gives 30 s, 30 s stays 30 s, and -25 s gives -20 s.
    const qint64 slot = momentUs >= 0 ? (momentUs + SlotUs - 1) / SlotUs : -((-momentUs) / SlotUs);
    return slot * SlotUs;
}

BeaconListener::BeaconListener(const Settings &settings, const AnalysisLimits &limits)
    : settings_(settings)
    , limits_(limits)
{
}

void BeaconListener::restart(const AudioBlock &block)
{
    sampleRate_ = block.sampleRate;
    converter_ = std::make_unique<BasebandConverter>(block.sampleRate, settings_.pitchHz);
    originUs_ = block.startUs;
    inputCount_ = 0;
    baseband_.clear();
    basebandStart_ = 0;
    const qint64 firstOutputUs = originUs_ + std::llround(converter_->outputLead() * 1e6);
    // The first slot starting at or after the first output, so a stream that begins mid-slot skips
    // that partial slot.
    nextSlotUs_ = nextSlotStartUs(firstOutputUs);
}

long long BeaconListener::firstSampleAt(qint64 momentUs) const
{
    const double seconds = double(momentUs - originUs_) / 1e6 - converter_->outputLead();
    // The first output at or after the moment; the 1e-9 stops a moment landing exactly on an
    // output from rounding up to the next one.
    return (long long)std::ceil(seconds * converter_->rate() - 1e-9);
}

std::vector<SlotHearing> BeaconListener::push(const AudioBlock &block)
{
    std::vector<SlotHearing> heard;
    if (block.samples.empty() || block.sampleRate < MinSampleRate || block.sampleRate > MaxSampleRate)
        return heard;
    // Restart when there is no stream yet, the rate changes, the block is over 20 ms from where
    // the last ended, or the stamp is over 60 ms from the time its sample count predicts.
    if (!converter_ || block.sampleRate != sampleRate_ || std::llabs(block.startUs - lastEndUs_) > GapToleranceUs
        || std::llabs(block.startUs - sampleTimeUs(originUs_, inputCount_, sampleRate_)) > DriftToleranceUs)
        restart(block);
    lastEndUs_ = sampleTimeUs(block.startUs, qint64(block.samples.size()), block.sampleRate);
    converter_->push(block.samples.data(), block.samples.size(), baseband_);
    inputCount_ += static_cast<long long>(block.samples.size());

    const long long produced = basebandStart_ + static_cast<long long>(baseband_.size());
    for (;;) {
        const long long first = firstSampleAt(nextSlotUs_);
        const long long end = firstSampleAt(nextSlotUs_ + SlotUs);
        if (end > produced)
            break;
        SlotHearing slot;
        slot.slotStartUs = nextSlotUs_;
        slot.band = settings_.band;
        // The slot's number within the hour, from its UTC start, picks the beacon due.
        const int slotOfHour = int((nextSlotUs_ / SlotUs) % (3600 / SlotSeconds));
        slot.beacon = beaconAtSlot(settings_.band, slotOfHour);
        // A slot whose first sample has already been dropped is passed over without a hearing.
        if (first >= basebandStart_) {
            SlotSignal signal;
            signal.rate = converter_->rate();
            signal.samples.assign(baseband_.begin() + (first - basebandStart_), baseband_.begin() + (end - basebandStart_));
            const double firstSampleS = double(first) / signal.rate + converter_->outputLead();
            // The analysis gets its first sample's time relative to the slot's start.
            signal.firstSampleS = firstSampleS - double(nextSlotUs_ - originUs_) / 1e6;
            slot.analysis = analyseSlot(signal, slot.beacon, limits_);
            if (settings_.reverse) {
                slot.analysis.offsetHz = -slot.analysis.offsetHz;
                for (DashMeasurement &dash : slot.analysis.dashes)
                    dash.offsetHz = -dash.offsetHz;
            }
            heard.push_back(slot);
        }
        nextSlotUs_ += SlotUs;
        // Only the next slot's audio is kept.
        const long long keepFrom = std::min(firstSampleAt(nextSlotUs_), produced);
        if (keepFrom > basebandStart_) {
            baseband_.erase(baseband_.begin(), baseband_.begin() + (keepFrom - basebandStart_));
            basebandStart_ = keepFrom;
        }
    }
    return heard;
}
