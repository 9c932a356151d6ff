#pragma once

#include "system_time.h"

#include <QString>

#include <cstdint>
#include <functional>

struct ClockChangeResult;
using ClockChangeDone = std::function<void(const ClockChangeResult &)>;

// How the PC clock is to change. A Time-protocol reply names a UTC time to set; an NTP exchange
// measures an offset, which is added to the clock's own reading at the moment the clock is set, so
// the time spent between measuring and setting (an authorisation prompt, say) costs no accuracy.
struct ClockChange
{
    enum class Kind { SetTo, StepBy };

    Kind kind = Kind::SetTo;
    SystemTime utc {}; // SetTo
    std::int64_t offsetNsecs = 0; // StepBy: positive moves the clock forward
    // Nobody is there to answer an authorisation prompt (the automatic sync): none may be opened.
    bool unattended = false;
    // Heard once, on the UI thread, when a change that the setter already reported as late (it may
    // yet be applied) is answered after all: set, or refused. Empty when nobody listens.
    ClockChangeDone lateAnswer;

    [[nodiscard]] static ClockChange setTo(const SystemTime &utc) { return {Kind::SetTo, utc, 0, false, {}}; }
    [[nodiscard]] static ClockChange stepBy(std::int64_t offsetNsecs)
    {
        return {Kind::StepBy, {}, offsetNsecs, false, {}};
    }
};

// The answer to a clock change: set, or not set and why, in words the operator can act on
// ("the system keeps its own time: network time synchronisation is on").
struct ClockChangeResult
{
    bool set = false;
    QString reason; // empty when set

    [[nodiscard]] static ClockChangeResult done() { return {true, QString()}; }
    [[nodiscard]] static ClockChangeResult refused(const QString &why) { return {false, why}; }
};

