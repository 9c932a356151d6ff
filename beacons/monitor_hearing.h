#pragma once

#include "audio_settings.h"
#include "beacon_listener.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class BeaconMonitor;
class HearingHistory;
class PropagationWindow;
class LiveListener;
class MonitorRig;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class WallClockTimer;

// The beacon monitor's ears: "Listen" and "Audio..." beside the rig controls, the strip under the map
// with the five beacons on the air and the seconds to the next slot, and, while listening, each
// slot's beacon measured from the receiver's audio: four marks under its label, one per dash, filled
// for each dash heard, and a line that names what was heard. Listening follows the band the monitor
// shows, the one chosen or the one the rig follows a beacon to.
class MonitorHearing : public QObject
{
    Q_OBJECT
public:
    MonitorHearing(BeaconMonitor *monitor, MonitorRig *rig);
    ~MonitorHearing() override;

    // The band the monitor shows now (-1: none yet).
    void bandShown(int band);
    // Stops listening before the window goes.
    void monitorClosing();
    // Opens the audio settings, without waiting for them to close.
    void openSettings();
    // Opens the propagation window over the history kept (or brings it forward).
    void placeOnScreen(QWidget *window) const;
    void openPropagation();
    [[nodiscard]] PropagationWindow *propagationWindow() const;
    // The history of what was heard, opened (and pruned) when listening first starts.
    [[nodiscard]] HearingHistory *history() const { return history_; }
    [[nodiscard]] static QString historyPath();

    [[nodiscard]] LiveListener *listener() const { return listener_; }
    // The controls the operator reaches with Tab: "Listen", "Audio...", then "Propagation...".
    [[nodiscard]] QList<QWidget *> controlsInTabOrder() const;
    // Shows a slot's hearing as if it had just been measured (the listener's results come here).
    void showHearing(const SlotHearing &slot);

signals:
    // A slot measured on the band listened to.
    void slotHeard(const SlotHearing &slot);

private:
    void listenToggled(bool on);
    void settingsChanged();
    void startListening();
    void showStrip();
    void showLine(const QString &text);
    void clearMarks();
    [[nodiscard]] BeaconListener::Settings listenerSettings() const;

    BeaconMonitor *monitor_;
    MonitorRig *rig_;
    QCheckBox *listenCheck = nullptr;
    QPushButton *audioButton = nullptr;
    QPushButton *propagationButton = nullptr;
    QLabel *hearingLabel = nullptr;
    QLabel *onAirStrip = nullptr;
    QList<QWidget *> dashMarks_; // one per beacon, under its label
    LiveListener *listener_;
    HearingHistory *history_ = nullptr;
    QPointer<PropagationWindow> propagationWindow_;
    WallClockTimer *stripTimer_;
    AudioSettings settings_;
    int band_ = -1;
    qint64 lastToldSlotUs_ = -1;
};
