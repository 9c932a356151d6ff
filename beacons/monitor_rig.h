#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class BeaconMonitor;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class RigControl;
class WallClockTimer;
struct RigProblem;
struct RigReading;

// The beacon monitor's radio: the rig settings button, the choice of a beacon to follow, the line
// that says whether the rig is tuned, and the mark on the followed beacon. It tunes the rig to the
// band the operator chooses, or, while following a beacon, to the band that beacon sends on in each
// ten-second slot; when the monitor closes it gives the rig back what it had before.
class MonitorRig : public QObject
{
    Q_OBJECT
public:
    explicit MonitorRig(BeaconMonitor *monitor);

    // The operator chose a band: following ends and the rig, when on, is tuned to it.
    void bandChosen(int band);
    // Follows beacon `beacon` (index into beacons()) across the bands; -1 ends following, and the rig
    // goes back to the band chosen.
    void follow(int beacon);
    [[nodiscard]] int followed() const { return followed_; }
    // The monitor is closing: the rig gets back its frequency and mode, after the window has gone.
    void monitorClosing();
    // Opens the rig settings, without waiting for them to close.
    void openSettings();
    // The CW filter width the rig is tuned with from now on, in Hz; 0 leaves the rig's own. The rig
    // is tuned again at once when it is on.
    void setPassband(int hz);

    [[nodiscard]] RigControl *rig() const { return rig_; }
    // The controls the operator reaches with Tab: the follow list, then the settings button.
    [[nodiscard]] QList<QWidget *> controlsInTabOrder() const;

signals:
    // The band the monitor is to show, so that it says what the rig hears: while following, the band
    // the followed beacon sends on now (14.100 between its turns); once following ends, the band
    // the operator chose. Sent only when that band changes.
    void bandShown(int band);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tick at each ten-second slot.
    void slotStarted();
    // The band the followed beacon sends on now; nothing between its turns.
    [[nodiscard]] std::optional<int> followedBand() const;
    void tuneTo(int band);
    void endFollowing(const QString &rigText);
    // Tunes to the followed beacon's band now, and has the monitor show it.
    void followBand();
    void settingsChanged();
    void showTuned(const RigReading &reading);
    void showProblem(const RigProblem &problem);
    void showStatus(const QString &rigText);
    void placeMark();

    BeaconMonitor *monitor_;
    QPushButton *rigButton = nullptr;
    QComboBox *followBox = nullptr;
    QLabel *statusLabel = nullptr;
    QWidget *followMark = nullptr;
    RigControl *rig_;
    WallClockTimer *slotTimer_;
    int band_ = -1; // the band last chosen or tuned to
    int chosenBand_ = -1; // the band the operator chose last
    int shownBand_ = -1; // the band the monitor shows
    int followed_ = -1;
    int passbandHz_ = 0;
    bool closing_ = false;
    QString rigStatus_; // the rig's own state, without what is followed
    QString toldStatus_; // the rig's line as last told
    bool browsing_ = false; // the follow list's choice moves by key, closed: nothing is followed
};
