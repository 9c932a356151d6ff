#include "monitor_rig.h"

#include "accessibility.h"
#include "beacon_follow.h"
#include "beacon_monitor_form.h"
#include "beacon_table.h"
#include "control_builders.h"
#include "design_fonts.h"
#include "rig_control.h"
#include "rig_settings.h"
#include "rig_settings_dialog.h"
#include "twips.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace {

// Just after each ten-second boundary, ahead of the monitor's own half-second ticks, so the rig is
// on its way before the schedule check runs.
constexpr int SlotLagMs = 1;
const QColor Navy(0x00, 0x00, 0x80);

// A yellow frame around the followed beacon's label, seen on land and on sea alike.
class FollowMark : public QWidget
{
public:
    explicit FollowMark(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("followMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(colours::Black, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(QPen(colours::Yellow, 2));
        painter.drawRect(rect().adjusted(2, 2, -2, -2));
    }
};

QString megahertz(qint64 hz)
{
    return QString::number(double(hz) / 1e6, 'f', 3);
}

} // namespace

MonitorRig::MonitorRig(BeaconMonitor *monitor)
    : QObject(monitor)
    , monitor_(monitor)
    , rig_(new RigControl(this))
    , slotTimer_(new WallClockTimer(SlotSeconds * 1000, SlotLagMs, this))
{
    rigButton = makeButton(monitor, "rigButton", QStringLiteral("&Rig..."), twipsRect(6855, 630, 1185, 285),
        QStringLiteral("Rig control: model, port and speed"));
    setButtonFace(rigButton, colours::LightGrey);

    followBox = placeChild<QComboBox>(monitor, "followBox", twipsRect(5535, 630, 1245, 285));
    followBox->setFont(tahoma(8.25, true));
    followBox->setToolTip(QStringLiteral("Follow one beacon across the bands (or click its label)"));
    accessibility::describe(followBox, QStringLiteral("Follow a beacon"));
    followBox->addItem(QStringLiteral("Follow..."));
    for (const Beacon &beacon : beacons())
        followBox->addItem(beacon.caption);

    statusLabel = makeLabel(monitor, "rigStatusLabel", QString(), twipsRect(5535, 960, 2505, 450),
        colours::White, tahoma(8.25), Navy);
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setWordWrap(true);
    statusLabel->hide();

    followMark = new FollowMark(monitor);

    rig_->configure(loadRigSettings());
    connect(rig_, &RigControl::tuned, this, &MonitorRig::showTuned);
    connect(rig_, &RigControl::failed, this, &MonitorRig::showProblem);
    slotTimer_->setObjectName(QStringLiteral("slotTimer"));
    connect(slotTimer_, &WallClockTimer::timeout, this, &MonitorRig::slotStarted);
    connect(rigButton, &QPushButton::clicked, this, &MonitorRig::openSettings);
    // A beacon chosen from the open list is followed at once; in the closed box the arrow keys only
    // move the choice, and Enter follows it (see eventFilter).
    connect(followBox, &QComboBox::activated, this, [this](int index) {
        if (!browsing_)
            follow(index - 1);
    });
    followBox->installEventFilter(this);
    for (QLabel *label : std::as_const(monitor->beaconLabels())) {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }
}

QList<QWidget *> MonitorRig::controlsInTabOrder() const
{
    return {followBox, rigButton};
}

bool MonitorRig::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == followBox && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            follow(followBox->currentIndex() - 1);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Alt+Down opens the list; the plain keys browse it closed, without retuning the rig.
            if (key->modifiers() & Qt::AltModifier)
                break;
            browsing_ = true;
            static_cast<QObject *>(followBox)->event(event);
            browsing_ = false;
            return true;
        default:
            break;
        }
        // Letters choose by their first character, closed, as the arrow keys do.
        if (!key->text().isEmpty() && key->text().at(0).isLetterOrNumber()) {
            browsing_ = true;
            static_cast<QObject *>(followBox)->event(event);
            browsing_ = false;
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const qsizetype beacon = monitor_->beaconLabels().indexOf(static_cast<QLabel *>(watched));
        if (beacon >= 0) {
            follow(int(beacon));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MonitorRig::bandChosen(int band)
{
    chosenBand_ = band;
    shownBand_ = band;
    endFollowing(QString());
    tuneTo(band);
}

void MonitorRig::follow(int beacon)
{
    if (beacon < 0) {
        if (followed_ < 0)
            return;
        // Back to the band chosen; followed from the start, the band shown last stays.
        if (chosenBand_ < 0)
            chosenBand_ = shownBand_;
        endFollowing(chosenBand_ < 0 ? rigStatus_ : QString());
        if (chosenBand_ < 0)
            return;
        tuneTo(chosenBand_);
        if (std::exchange(shownBand_, chosenBand_) != chosenBand_)
            emit bandShown(chosenBand_);
        return;
    }
    followed_ = beacon;
    followBox->setCurrentIndex(beacon + 1);
    placeMark();
    slotTimer_->start();
    followBand();
}

// `rigText` is the rig's line from now on: its state as it was, or nothing while it is asked again.
void MonitorRig::endFollowing(const QString &rigText)
{
    followed_ = -1;
    followBox->setCurrentIndex(0);
    placeMark();
    slotTimer_->stop();
    showStatus(rigText);
}

void MonitorRig::followBand()
{
    const int band = followedBand().value_or(0);
    tuneTo(band);
    if (std::exchange(shownBand_, band) != band)
        emit bandShown(band);
}

std::optional<int> MonitorRig::followedBand() const
{
    const int band = bandOfBeacon(followed_, slotOfHour(wallClock().now()));
    return band >= 0 ? std::optional<int>(band) : std::nullopt;
}

void MonitorRig::slotStarted()
{
    if (followed_ < 0)
        return;
    // Between its turns the beacon is next heard on 14.100: the rig waits there.
    const std::optional<int> onAir = followedBand();
    if (onAir || band_ != 0)
        followBand();
}

void MonitorRig::tuneTo(int band)
{
    band_ = band;
    if (!rig_->settings().enabled) {
        showStatus(QString());
        return;
    }
    rig_->tune(bandFrequencyHz(band), RigMode::Cw, passbandHz_);
}

void MonitorRig::setPassband(int hz)
{
    if (std::exchange(passbandHz_, hz) == hz)
        return;
    if (band_ >= 0 && rig_->settings().enabled)
        tuneTo(band_);
}

void MonitorRig::showTuned(const RigReading &)
{
    showStatus(QStringLiteral("rig tuned"));
}

void MonitorRig::showProblem(const RigProblem &problem)
{
    switch (problem.kind) {
    case RigFailure::Off:
        showStatus(QStringLiteral("rig settings cannot be used"));
        break;
    case RigFailure::NotAnswering:
        showStatus(QStringLiteral("rig not answering on %1").arg(problem.where));
        break;
    case RigFailure::Refused:
        showStatus(band_ >= 0 ? QStringLiteral("rig refused %1 cw").arg(bands().at(band_).frequency)
                              : QStringLiteral("rig refused the frequency"));
        break;
    case RigFailure::WrongFrequency:
        showStatus(QStringLiteral("rig reads %1, not %2")
                       .arg(megahertz(problem.readHz), megahertz(problem.askedHz)));
        break;
    }
}

void MonitorRig::showStatus(const QString &rigText)
{
    if (closing_)
        return;
    rigStatus_ = rigText;
    QString text = rigText;
    if (followed_ >= 0) {
        const QString following = QStringLiteral("following %1").arg(beacons().at(followed_).caption);
        text = text.isEmpty() ? following : text + QStringLiteral(", ") + following;
    }
    statusLabel->setText(text);
    statusLabel->setVisible(!text.isEmpty());
    // A new state of the rig is told once; the same again (the next slot tuned as well, or the
    // line cleared while the rig is asked again) is not.
    if (!text.isEmpty() && text != toldStatus_) {
        toldStatus_ = text;
        accessibility::announce(monitor_, text);
    }
}

void MonitorRig::placeMark()
{
    if (followed_ < 0) {
        followMark->hide();
        return;
    }
    QLabel *label = monitor_->beaconLabels().at(followed_);
    followMark->setGeometry(label->geometry().adjusted(-3, -3, 3, 3));
    followMark->setToolTip(QStringLiteral("Following %1").arg(beacons().at(followed_).caption));
    followMark->show();
    followMark->raise();
}

void MonitorRig::openSettings()
{
    auto *dialog = new RigSettingsDialog(loadRigSettings(), monitor_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &MonitorRig::settingsChanged);
    dialog->open();
}

void MonitorRig::settingsChanged()
{
    const RigSettings settings = loadRigSettings();
    // A rig turned off, or another rig chosen, gets back what it had before, as when the monitor
    // closes.
    if (rig_->settings().enabled && settings != rig_->settings())
        rig_->restore();
    rig_->configure(settings);
    if (band_ >= 0)
        tuneTo(band_);
    else
        showStatus(QString());
}

void MonitorRig::monitorClosing()
{
    closing_ = true;
    slotTimer_->stop();
    // The rig is given back after the window has gone: the control outlives it until then.
    RigControl *rig = rig_;
    disconnect(rig, nullptr, this, nullptr);
    rig->setParent(QCoreApplication::instance());
    connect(rig, &RigControl::restored, rig, &QObject::deleteLater);
    connect(rig, &RigControl::failed, rig, &QObject::deleteLater);
    rig->restore();
}
