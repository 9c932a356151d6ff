#pragma once

#include "forms.h"
#include "recording_host_services.h"
#include "fixed_clock.h"

#include <QTemporaryDir>

// A clean slate for one test: recording host services whose application folder is a fresh temporary
// folder, a clock that stands still at the given moment, and no window loaded.
class TestEnvironment
{
public:
    explicit TestEnvironment(const QDateTime &now = QDateTime(QDate(2004, 7, 16), QTime(17, 3, 9)));
    ~TestEnvironment();

    RecordingHostServices &host() { return *host_; }
    FixedClock &clock() { return *clock_; }
    [[nodiscard]] QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    RecordingHostServices *host_ = nullptr;
    FixedClock *clock_ = nullptr;
};
