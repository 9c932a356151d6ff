#pragma once

#include "beacon_table.h"
#include "hearing_history.h"

#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class DayPicture;

// What the beacons' history says about the bands: for each of the 18 beacons on each of the five
// bands, when it was last heard and its weakest dash heard; a picture of one band over the last 24
// hours (beacons down the side, the three-minute cycles across, the colour the 100 W dash's SNR,
// marks for the weaker dashes heard); and the history exported as CSV.
class PropagationWindow : public QWidget
{
    Q_OBJECT
public:
    // `historyPath`: the SQLite file the history is kept in.
    PropagationWindow(const QString &historyPath, QWidget *parent = nullptr);

    // Reads the history again, as of now by the wall clock.
    void refresh();
    // One slot more, just written to the history.
    void add(const HeardSlot &slot);
    // Writes the whole history kept as CSV; false with the reason shown when it cannot.
    bool exportTo(const QString &file);
    [[nodiscard]] QString historyPath() const { return historyPath_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The last slot heard of one beacon on one band, and its weakest dash.
    struct LastHeard
    {
        qint64 slotStartMs = 0;
        int weakest = -1; // -1: not heard in the history kept
    };
    void note(const HeardSlot &slot);
    void showLastHeard();
    void showPicture();
    void chooseExport();

    QString historyPath_;
    std::vector<HeardSlot> slots_; // the last 30 days, oldest first
    qint64 nowMs_ = 0;
    std::array<LastHeard, BeaconCount * BandCount> lastHeard_ {};
    QTableWidget *lastHeardTable = nullptr;
    QComboBox *pictureBandBox = nullptr;
    DayPicture *dayPicture = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *closeButton = nullptr;
};
