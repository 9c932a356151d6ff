// What a screen reader and the keyboard need of the beacon monitor: the beacon on the air as text
// and told once per slot (unless the operator turns that off), the chosen band's button checked, a
// synchronisation's outcome told, and the controls nobody sees concealed.
#include "beacon_monitor_form.h"

#include "accessibility.h"
#include "beacon_table.h"
#include "clickable_label.h"
#include "control_builders.h"
#include "design_fonts.h"
#include "monitor_hearing.h"
#include "monitor_rig.h"
#include "propagation_map.h"
#include "sync_log.h"
#include "sync_session.h"
#include "twips.h"
#include "user_settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
const QString AnnounceKey = QStringLiteral("monitor/announcements");
} // namespace

void BeaconMonitor::describeControls()
{
    // Whether the beacon on the air is told aloud every slot: on until the operator turns it off,
    // and remembered.
    announceCheck = placeChild<QCheckBox>(this, "announceCheck", twipsRect(5700, 5040, 1560, 240));
    announceCheck->setText(QStringLiteral("&Announcements"));
    announceCheck->setFont(tahoma(8.25, true));
    announceCheck->setToolTip(QStringLiteral("Tell a screen reader the beacon on the air in every slot"));
    setColours(announceCheck, colours::White);
    announceCheck->setChecked(userSettings().value(AnnounceKey, true).toBool());
    connect(
        announceCheck, &QCheckBox::toggled, this, [](bool on) { userSettings().setValue(AnnounceKey, on); });
    // The monitor's own "Time Sync." is followed here: its outcome is told while the monitor is the
    // window in use, as the main window tells it while that one is.
    SyncSession &session = syncSession();
    connect(&session, &SyncSession::logCleared, this, [this] { syncOutcome_.reset(); });
    connect(&session, &SyncSession::lineLogged, this,
        [this](const QString &line) { syncOutcome_.offer(syncLog::spokenOutcome(line)); });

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

    // Reading order: the sync button; "Listen", the rig's follow list and settings on one row; the
    // link; the audio settings and the propagation window; then the bands from left to right.
    const QList<QWidget *> hearing = hearing_->controlsInTabOrder();
    QList<QWidget *> tabOrder {Command3, hearing.first()};
    tabOrder << rig_->controlsInTabOrder() << Label9 << hearing.mid(1);
    for (QPushButton *button : std::as_const(bandButtons_))
        tabOrder << button;
    tabOrder << announceCheck;
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
}

bool BeaconMonitor::announcesOnAir() const
{
    return announceCheck->isChecked();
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
    // Told once per slot, when the schedule check finds the next beacon; never in between. The
    // path's distance and headings, when home is known, come with it.
    if (Label6->accessibleName().isEmpty() || tracker_->dueCall() == lastToldCall_)
        return;
    lastToldCall_ = tracker_->dueCall();
    if (!announceCheck->isChecked())
        return;
    QString told = Label6->accessibleName();
    const QLabel *path = propagationMap_->pathLabel();
    if (path->isVisible() && !path->text().isEmpty() && path->text() != PropagationMap::HomeHint)
        told += QStringLiteral("; ") + path->text();
    accessibility::announce(this, told);
}
