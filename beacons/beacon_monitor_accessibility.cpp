// What a screen reader and the keyboard need of the beacon monitor: the beacon on the air as text
// and told once per slot, the chosen band's button checked, and the controls nobody sees concealed.
#include "beacon_monitor_form.h"

#include "accessibility.h"
#include "beacon_table.h"
#include "clickable_label.h"
#include "monitor_rig.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

void BeaconMonitor::describeControls()
{
    accessibility::describe(Image1, QStringLiteral("World map of the NCDXF/IARU beacons"),
        QStringLiteral("The 18 beacon sites; the one sending now is marked green"));
    for (QWidget *hidden : QList<QWidget *> {Image2, List1, Command1})
        accessibility::conceal(hidden);
    for (QCheckBox *check : std::as_const(bandChecks_))
        accessibility::conceal(check);
    for (qsizetype b = 0; b < bandButtons_.size(); ++b) {
        QPushButton *button = bandButtons_.at(b);
        accessibility::markAsChoice(button);
        accessibility::describe(
            button, QStringLiteral("%1 band, %2 MHz").arg(button->text(), bands().at(b).frequency));
    }
    setClosesOnEscape(true);

    // Reading order: the sync button, the rig's follow list and settings, and the link at the top
    // right, then the bands from left to right.
    QList<QWidget *> tabOrder {Command3};
    tabOrder << rig_->controlsInTabOrder() << Label9;
    for (QPushButton *button : std::as_const(bandButtons_))
        tabOrder << button;
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
}

void BeaconMonitor::showChosenBand(int index)
{
    for (qsizetype b = 0; b < bandButtons_.size(); ++b)
        accessibility::setChosen(bandButtons_.at(b), b == index);
}

void BeaconMonitor::nameOnAir(const Beacon &beacon)
{
    const QString name = QStringLiteral("On the air: %1, %2").arg(beacon.callSign, beacon.tooltip);
    if (Label6->accessibleName() != name)
        Label6->setAccessibleName(name);
}

void BeaconMonitor::tellOnAir()
{
    // Told once per slot, when the schedule check finds the next beacon; never in between.
    if (!Label6->accessibleName().isEmpty() && tracker_->dueCall() != lastToldCall_) {
        lastToldCall_ = tracker_->dueCall();
        accessibility::announce(this, Label6->accessibleName());
    }
}
