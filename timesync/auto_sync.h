#pragma once

// Counts out the 24 hours between automatic synchronisations in ticks of the main window's
// two-second timer, so a change of the PC clock, a synchronisation's included, never moves the next one.
class AutoSync
{
public:
    static constexpr int TicksPerSync = 43'200; // 43,200 ticks of 2 s make 24 hours
    static constexpr int IntervalMs = 2000;

    // One tick of the timer; true when this tick is the one that synchronises.
    [[nodiscard]] bool tick(bool autoSyncTicked)
    {
        if (!autoSyncTicked)
            return false;
        ++ticks_;
        if (ticks_ != TicksPerSync)
            return false;
        ticks_ = 0;
        return true;
    }

    // Ticks counted since the last synchronisation.
    [[nodiscard]] int ticks() const { return ticks_; }

private:
    int ticks_ = 0;
};
