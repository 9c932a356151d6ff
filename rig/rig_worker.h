#pragma once

#include "rig_control.h"

#include <QObject>

#include <optional>

struct HamlibLibrary;
struct s_rig;

// The rig's side of RigControl, living on the rig's thread: it opens the rig when a request needs it,
// makes Hamlib's blocking calls, and lets go of the rig after any failure so that the next request
// starts afresh (a rigctld restarted, a radio switched back on).
class RigWorker : public QObject
{
    Q_OBJECT
public:
    RigWorker() = default;
    ~RigWorker() override;

    void setTimeout(int ms) { timeoutMs_ = ms; }
    void run(const RigRequest &request);

signals:
    void finished(const RigOutcome &outcome);

private:
    RigOutcome tune(qint64 frequencyHz, RigMode mode, int passbandHz);
    RigOutcome readBack();
    RigOutcome restore();
    bool open(RigOutcome &outcome);
    void close();
    bool failed(RigOutcome &outcome, int code);
    bool read(RigReading &reading, RigOutcome &outcome, bool withPtt);

    struct Before
    {
        double frequency;
        quint64 mode;
        long width;
    };

    RigSettings settings_;
    int timeoutMs_ = 1000;
    const HamlibLibrary *hamlib_ = nullptr; // set when the rig is first opened
    s_rig *rig_ = nullptr;
    std::optional<Before> before_; // what the rig had before the first tune
};
