#pragma once

#include "fixed_clock.h"
#include "recording_host_services.h"

#include <QTemporaryDir>

// A clean slate for one test of widget-free code: recording host services whose application folder
// is a fresh temporary folder, a clock that stands still at the given moment, and the user's settings
// in that folder.
class CoreTestEnvironment
{
public:
    explicit CoreTestEnvironment(const QDateTime &now = QDateTime(QDate(2004, 7, 16), QTime(17, 3, 9)));
    ~CoreTestEnvironment();
    CoreTestEnvironment(const CoreTestEnvironment &) = delete;
    CoreTestEnvironment &operator=(const CoreTestEnvironment &) = delete;

    RecordingHostServices &host() { return *host_; }
    FixedClock &clock() { return *clock_; }
    // For a case against a server that keeps real time (chronyd): the system's clock instead of the
    // fixed one, as the program reads it, with the kernel's arrival stamps.
    void useSystemClock();
    // For a case that moves the clock by less than a millisecond: the clock reads `nowNs`, which the
    // case keeps and moves itself, instead of the fixed one.
    void useNanosecondClock(const qint64 &nowNs);
    // For a case where real time passes at the time of day it chooses: the system's clock moved by
    // an offset the case sets.
    ShiftedClock &useShiftedClock();
    [[nodiscard]] QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    RecordingHostServices *host_ = nullptr;
    FixedClock *clock_ = nullptr;
};
