#pragma once

#include "beacon_listener.h"
#include "pulse_capture.h"

#include <QMetaType>
#include <QObject>

#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(SlotHearing)

// Listens to the beacons live: the sound server's audio, cut into slots and measured on the capture's
// own thread, so the owner's thread only ever receives the results.
class LiveListener : public QObject
{
    Q_OBJECT
public:
    explicit LiveListener(QObject *parent = nullptr);
    ~LiveListener() override;

    [[nodiscard]] PulseCapture *capture() const { return capture_; }

    // Starts listening to a source (empty: the server's default) on the band and at the pitch given.
    void start(const QString &source, const BeaconListener::Settings &settings);
    void stop();
    [[nodiscard]] bool isListening() const { return listening_; }
    // Listening moves to another band (or pitch) from the next block on.
    void setSettings(const BeaconListener::Settings &settings);
    [[nodiscard]] BeaconListener::Settings settings() const;

signals:
    void slotHeard(const SlotHearing &slot);
    void sourceFound(const QString &name);
    void sourceLost(const QString &message);

private:
    void take(const AudioBlock &block);

    PulseCapture *capture_;
    bool listening_ = false;
    mutable std::mutex mutex_; // guards the two that follow, shared with the capture's thread
    BeaconListener::Settings settings_;
    bool changed_ = true;
    // Used on the capture's thread only, and let go once the capture has stopped.
    std::unique_ptr<BeaconListener> listener_;
};
