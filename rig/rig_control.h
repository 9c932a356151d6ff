#pragma once

#include "rig_settings.h"

#include <QObject>
#include <QString>

#include <deque>
#include <optional>

class QThread;
class QTimer;
class RigWorker;

// The modes the program tunes to.
enum class RigMode { Cw, Usb, Lsb };

// What the rig said when it was read back.
struct RigReading
{
    qint64 frequencyHz = 0;
    QString mode; // Hamlib's name of the mode, e.g. "CW"
    std::optional<bool> transmitting; // read only on request; nothing when the rig cannot tell
};

// Why the rig did not do what it was asked; the window words the message.
enum class RigFailure {
    Off, // rig control is off, or its settings cannot be used
    NotAnswering, // no connection, no answer in time, or a garbled one
    Refused, // the rig answered but would not take the frequency or mode
    WrongFrequency, // the rig took the command but reads back another frequency
};

struct RigProblem
{
    RigFailure kind = RigFailure::NotAnswering;
    QString where; // the port, or the model's name for a rig with no port
    qint64 askedHz = 0; // for WrongFrequency: what was asked ...
    qint64 readHz = 0; // ... and what the rig reads
};

// One request to the rig, as it goes to the rig's thread.
struct RigRequest
{
    enum class Kind { Configure, Tune, Read, Restore };
    Kind kind = Kind::Read;
    RigSettings settings; // Configure
    qint64 frequencyHz = 0; // Tune
    RigMode mode = RigMode::Cw; // Tune
    int passbandHz = 0; // Tune: the filter width set with the mode; 0 leaves the rig's own
};

// What came of a request.
struct RigOutcome
{
    RigRequest::Kind kind = RigRequest::Kind::Read;
    bool ok = false;
    RigReading reading;
    RigProblem problem;
};

// The radio, behind three requests: tune it, read it back, and give it back the frequency and mode it
// had before it was first tuned. Hamlib's calls block for as long as a rig takes to answer, so they
// run on a thread of their own; each request returns at once and its outcome arrives by signal.
// Nothing here ever keys the transmitter or touches split, memories, power or the VFO choice: the only
// things set are the frequency and the mode of the VFO in use.
class RigControl : public QObject
{
    Q_OBJECT
public:
    explicit RigControl(QObject *parent = nullptr);
    // Waits a bounded time for a request under way; a rig that still hangs is left to its thread.
    ~RigControl() override;

    // The settings the next requests use. The rig is closed; the frequency it had before the first
    // tune is still given back by restore().
    void configure(const RigSettings &settings);
    [[nodiscard]] const RigSettings &settings() const { return settings_; }
    // How long Hamlib waits for each answer (1000 ms unless set). A request that has not come back
    // after three times that is reported as not answering while the thread goes on waiting.
    void setTimeout(int ms);
    [[nodiscard]] int timeout() const { return timeoutMs_; }

    // Tunes the rig, then reads the frequency and mode back: tuned() or failed(). A tune that waits
    // behind a request under way is replaced by a newer one. A passband above 0 sets the filter width
    // with the mode; the restore gives back the width the rig had.
    void tune(qint64 frequencyHz, RigMode mode, int passbandHz = 0);
    // Reads the frequency, the mode and whether the rig transmits: readingTaken() or failed().
    void readBack();
    // Gives the rig back the frequency and mode it had before the first tune since the last restore,
    // then lets go of it: restored() or failed().
    void restore();

signals:
    void tuned(const RigReading &reading);
    void readingTaken(const RigReading &reading);
    void restored();
    void failed(const RigProblem &problem);

private:
    void request(const RigRequest &request);
    void sendNext();
    void finish(const RigOutcome &outcome);
    void giveUp();

    QThread *thread_ = nullptr;
    RigWorker *worker_ = nullptr;
    QTimer *watchdog_ = nullptr;
    RigSettings settings_;
    int timeoutMs_ = 1000;
    std::optional<RigRequest> inFlight_;
    bool gaveUp_ = false; // the request under way has been reported as not answering
    std::deque<RigRequest> waiting_;
};
