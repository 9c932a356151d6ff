#pragma once

#include "accessibility.h"
#include "beacon_tracker.h"
#include "clock_display.h"
#include "forms.h"

#include <QList>

struct Beacon;
class ClickableLabel;
class MonitorHearing;
class MonitorRig;
class QCheckBox;
class QLabel;
class PropagationMap;
class QListWidget;
class QPushButton;
class QTimer;
class WallClockTimer;

// The beacon monitor, "Form3": the 18 NCDXF/IARU beacons on a world map, the band buttons, the
// half-second schedule check that marks the beacon sending now, and the "Time Sync." button that
// follows a clock synchronisation run by the main window.
class BeaconMonitor : public FormWindow
{
    Q_OBJECT
public:
    static inline const QString &Name = formNames::BeaconMonitor;

    BeaconMonitor();

    void Form_Load() override;
    void Form_QueryUnload() override;

    // A successful synchronisation is on show.
    [[nodiscard]] bool isHolding() const;
    [[nodiscard]] const BeaconTracker &tracker() const { return *tracker_; }
    // The beacons' labels on the map, in transmission order.
    [[nodiscard]] const QList<QLabel *> &beaconLabels() const { return beaconLabels_; }
    // The rig that follows the band chosen, with its own controls on the window.
    [[nodiscard]] MonitorRig *rig() const { return rig_; }
    // The listening to the beacons, with its own controls on the window.
    [[nodiscard]] MonitorHearing *hearing() const { return hearing_; }
    // Whether the operator wants each slot told to a screen reader.
    [[nodiscard]] bool announcesOnAir() const;
    // How long a successful synchronisation stays on show (3 s; tests shorten it).
    void setSyncHoldSeconds(double seconds) { syncHoldSeconds_ = seconds; }

private:
    // Gives every beacon label its idle look.
    void stop_blinky();
    // Holds the synchronisation display for the given seconds, then hides it and empties the main
    // window's log. The program keeps running meanwhile; a hold under way is not started again.
    void pause(double seconds);

    // The timer ticks: the schedule check, the marking, the synchronisation display.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

    // The controls, named as in the design.
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QList<QLabel *> beaconLabels_; // Beacon_4U1UN ... in transmission order
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    ClickableLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label13 = nullptr;
    QLabel *Label14 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command7 = nullptr;
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QCheckBox *Check3 = nullptr;
    QCheckBox *Check4 = nullptr;
    QCheckBox *Check5 = nullptr;
    QListWidget *List1 = nullptr;
    WallClockTimer *Timer1 = nullptr;
    WallClockTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;

    // Click handlers.
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Label9_Click();

    void buildMap();
    void buildStatusArea();
    void buildBandArea();
    void buildHiddenControls();
    void chooseBand(int band);
    // Shows a band: its status, hint and schedule, its button, and the beacon on the air on it.
    void showBand(int band);
    // A beacon fell due (or was found on the air): the status line, the mark and the announcement.
    void showDueBeacon();
    void endHold();
    // Shows lines of the synchronisation in Label5, whole, one under the other.
    void showSyncLines(const QStringList &lines);

    // Names, Tab order and what a screen reader is told (beacon_monitor_accessibility.cpp).
    void describeControls();
    void showChosenBand(int index);
    void nameOnAir(const Beacon &beacon);
    void tellOnAir();
    QString lastToldCall_;
    QCheckBox *announceCheck = nullptr; // "On the air" told aloud, or not
    accessibility::OnceTeller syncOutcome_ {this}; // a synchronisation's outcome, once

    BeaconTracker *tracker_ = nullptr;
    MonitorRig *rig_ = nullptr;
    MonitorHearing *hearing_ = nullptr;
    PropagationMap *propagationMap_ = nullptr;
    const ClockFormat clockFormat_;
    QList<QPushButton *> bandButtons_;
    QList<QCheckBox *> bandChecks_;
    double syncHoldSeconds_ = 3.0;
    QString markedCall_; // the beacon shown green, empty while none is
    bool skipMarking_ = false; // the next marking tick leaves every beacon idle
};

// The global instance of the beacon monitor, created on first reference.
BeaconMonitor *Form3();
// Registers the beacon monitor "Form3" with the window registry.
void defineBeaconMonitor();
