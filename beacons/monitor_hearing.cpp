#include "monitor_hearing.h"

#include "accessibility.h"
#include "audio_settings_dialog.h"
#include "beacon_monitor_form.h"
#include "beacon_table.h"
#include "control_builders.h"
#include "data_places.h"
#include "design_fonts.h"
#include "hearing_history.h"
#include "hearing_text.h"
#include "live_listener.h"
#include "monitor_rig.h"
#include "propagation_window.h"
#include "twips.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int StripLagMs = 12; // after the monitor's own half-second ticks
const QColor HeardGreen(0x00, 0xFF, 0x00);
constexpr int MarkSize = 6; // pixels, one dash
constexpr int MarkGap = 2;

// Four small squares under a beacon's label, one per dash from 100 W to 0.1 W, filled when heard.
class DashMarks : public QWidget
{
public:
    explicit DashMarks(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(DashCount * MarkSize + (DashCount - 1) * MarkGap + 2, MarkSize + 2);
        hide();
    }
    void show(const SlotAnalysis &analysis)
    {
        for (int dash = 0; dash < DashCount; ++dash)
            heard_[static_cast<std::size_t>(dash)] = analysis.heard() && analysis.dashes[static_cast<std::size_t>(dash)].heard;
        update();
        QWidget::show();
        raise();
    }
    [[nodiscard]] bool heard(int dash) const { return heard_[static_cast<std::size_t>(dash)]; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int dash = 0; dash < DashCount; ++dash) {
            const QRect box(1 + dash * (MarkSize + MarkGap), 1, MarkSize - 1, MarkSize - 1);
            painter.setPen(QPen(colours::Black, 1));
            painter.setBrush(heard(dash) ? QBrush(HeardGreen) : QBrush(colours::White));
            painter.drawRect(box);
        }
    }

private:
    std::array<bool, DashCount> heard_ {};
};

QString dashesSpoken(const QString &call, const SlotAnalysis &analysis)
{
    QStringList parts;
    for (int dash = 0; dash < DashCount; ++dash)
        parts << QStringLiteral("%1 W %2")
                     .arg(wattsText(dash),
                         analysis.heard() && analysis.dashes[static_cast<std::size_t>(dash)].heard
                             ? QStringLiteral("heard")
                             : QStringLiteral("not heard"));
    return QStringLiteral("%1 dashes: %2").arg(call, parts.join(QStringLiteral(", ")));
}

} // namespace

MonitorHearing::MonitorHearing(BeaconMonitor *monitor, MonitorRig *rig)
    : QObject(monitor)
    , monitor_(monitor)
    , rig_(rig)
    , listener_(new LiveListener(this))
    , stripTimer_(new WallClockTimer(1000, StripLagMs, this))
    , settings_(loadAudioSettings())
{
    listenCheck = placeChild<QCheckBox>(monitor, "listenCheck", twipsRect(4290, 630, 1185, 285));
    listenCheck->setText(QStringLiteral("&Listen"));
    listenCheck->setFont(tahoma(8.25, true));
    listenCheck->setToolTip(QStringLiteral("Measure each slot's beacon from the receiver's audio"));
    setColours(listenCheck, colours::White);

    audioButton = makeButton(monitor, "audioButton", QStringLiteral("A&udio..."), twipsRect(6855, 1815, 1185, 285),
        QStringLiteral("Audio input, CW pitch, CW reverse and the rig's passband"));
    setButtonFace(audioButton, colours::LightGrey);

    propagationButton = makeButton(monitor, "propagationButton", QStringLiteral("&Propagation..."),
        twipsRect(6855, 2130, 1185, 285), QStringLiteral("What the beacons' history says about the bands"));
    setButtonFace(propagationButton, colours::LightGrey);

    // Under the map: the beacons on the air, then what was heard.
    hearingLabel = makeLabel(monitor, "hearingLabel", QString(), twipsRect(45, 6030, 8100, 255), colours::PaleYellow,
        tahoma(8.25, true));
    hearingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    hearingLabel->hide();

    onAirStrip = makeLabel(monitor, "onAirStrip", QString(), twipsRect(45, 5775, 8100, 255), colours::White,
        tahoma(8.25, true));
    onAirStrip->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    onAirStrip->setTextFormat(Qt::RichText);

    for (const Beacon &beacon : beacons()) {
        auto *marks = new DashMarks(monitor);
        marks->setObjectName(QStringLiteral("dashMarks_") + beacon.caption);
        dashMarks_ << marks;
    }

    listener_->capture()->setClock([] { return wallClock().nowNs() / 1000; });
    connect(listenCheck, &QCheckBox::toggled, this, &MonitorHearing::listenToggled);
    connect(audioButton, &QPushButton::clicked, this, &MonitorHearing::openSettings);
    connect(propagationButton, &QPushButton::clicked, this, &MonitorHearing::openPropagation);
    connect(listener_, &LiveListener::slotHeard, this, [this](const SlotHearing &slot) {
        // A slot of the band left behind, measured as the band changed, is not this band's.
        if (slot.band == band_ && listener_->isListening())
            showHearing(slot);
    });
    connect(listener_, &LiveListener::sourceFound, this,
        [this](const QString &name) { showLine(QStringLiteral("listening to %1").arg(name)); });
    connect(listener_, &LiveListener::sourceLost, this, [this](const QString &message) { showLine(message); });
    stripTimer_->setObjectName(QStringLiteral("stripTimer"));
    connect(stripTimer_, &WallClockTimer::timeout, this, &MonitorHearing::showStrip);
    stripTimer_->start();
    showStrip();
}

MonitorHearing::~MonitorHearing() = default;

QList<QWidget *> MonitorHearing::controlsInTabOrder() const
{
    return {listenCheck, audioButton, propagationButton};
}

BeaconListener::Settings MonitorHearing::listenerSettings() const
{
    return {qMax(0, band_), double(settings_.pitchHz), settings_.reverse};
}

void MonitorHearing::bandShown(int band)
{
    if (band == band_)
        return;
    band_ = band;
    clearMarks();
    if (listenCheck->isChecked()) {
        if (listener_->isListening())
            listener_->setSettings(listenerSettings());
        else
            startListening();
    }
    showStrip();
}

void MonitorHearing::listenToggled(bool on)
{
    if (!on) {
        listener_->stop();
        rig_->setPassband(0);
        hearingLabel->hide();
        hearingLabel->clear();
        clearMarks();
        showStrip();
        return;
    }
    rig_->setPassband(settings_.passbandHz);
    if (!history_) {
        history_ = new HearingHistory(historyPath(), wallClock().now().toMSecsSinceEpoch(), this);
        connect(history_, &HearingHistory::failed, this, [this](const QString &message) { showLine(message); });
        connect(history_, &HearingHistory::recorded, this, [this](const HeardSlot &slot) {
            if (propagationWindow_)
                propagationWindow_->add(slot);
        });
    }
    startListening();
    showStrip();
}

QString MonitorHearing::historyPath()
{
    return writableDataFile(QStringLiteral("\\hearing.sqlite"));
}

PropagationWindow *MonitorHearing::propagationWindow() const
{
    return propagationWindow_;
}

// The window is tall (the table and the day's picture): centred on the monitor, it could reach
// below the bottom of a 1024-line screen, its buttons with it. It opens centred on the monitor as
// far as the screen allows, its title bar on screen.
void MonitorHearing::placeOnScreen(QWidget *window) const
{
    constexpr int TitleBarAllowance = 32;
    window->adjustSize();
    const QRect screen = monitor_->screen()->availableGeometry();
    QRect placed(QPoint(), window->size() + QSize(0, TitleBarAllowance));
    placed.moveCenter(monitor_->frameGeometry().center());
    placed.moveTop(std::max(screen.top(), std::min(placed.top(), screen.bottom() + 1 - placed.height())));
    placed.moveLeft(std::max(screen.left(), std::min(placed.left(), screen.right() + 1 - placed.width())));
    window->move(placed.topLeft());
}

void MonitorHearing::openPropagation()
{
    if (!propagationWindow_) {
        propagationWindow_ = new PropagationWindow(historyPath(), monitor_);
        placeOnScreen(propagationWindow_);
        propagationWindow_->show();
    }
    propagationWindow_->raise();
    propagationWindow_->activateWindow();
}

void MonitorHearing::startListening()
{
    if (band_ < 0) {
        showLine(QStringLiteral("choose a band to listen to"));
        return;
    }
    showLine(QStringLiteral("listening..."));
    listener_->start(settings_.source, listenerSettings());
}

void MonitorHearing::openSettings()
{
    auto *dialog = new AudioSettingsDialog(settings_, monitor_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &MonitorHearing::settingsChanged);
    dialog->open();
}

void MonitorHearing::settingsChanged()
{
    const AudioSettings before = settings_;
    settings_ = loadAudioSettings();
    if (!listenCheck->isChecked())
        return;
    rig_->setPassband(settings_.passbandHz);
    if (settings_.source != before.source)
        startListening();
    else if (listener_->isListening())
        listener_->setSettings(listenerSettings());
}

void MonitorHearing::showHearing(const SlotHearing &slot)
{
    const QString line = hearingLine(slot);
    showLine(line);
    clearMarks();
    auto *marks = static_cast<DashMarks *>(dashMarks_.at(slot.beacon));
    const QLabel *label = monitor_->beaconLabels().at(slot.beacon);
    marks->move(label->geometry().center().x() - marks->width() / 2, label->geometry().bottom() + 2);
    marks->show(slot.analysis);
    marks->setAccessibleName(dashesSpoken(beacons().at(slot.beacon).callSign, slot.analysis));
    marks->setToolTip(line);
    // Told once per slot, as the beacon on the air is.
    if (slot.slotStartUs != lastToldSlotUs_) {
        lastToldSlotUs_ = slot.slotStartUs;
        if (monitor_->announcesOnAir())
            accessibility::announce(monitor_, line);
    }
    if (history_)
        history_->record(heardSlot(slot));
    emit slotHeard(slot);
}

void MonitorHearing::showLine(const QString &text)
{
    hearingLabel->setText(text);
    hearingLabel->setAccessibleName(text);
    hearingLabel->show();
    hearingLabel->raise();
}

void MonitorHearing::clearMarks()
{
    for (QWidget *marks : std::as_const(dashMarks_))
        marks->hide();
}

void MonitorHearing::showStrip()
{
    const qint64 nowMs = wallClock().now().toMSecsSinceEpoch();
    const qint64 slot = nowMs / (SlotSeconds * 1000);
    const int slotOfHour = int(slot % (3600 / SlotSeconds));
    const int toNext = int((slot + 1) * SlotSeconds * 1000 - nowMs + 999) / 1000;
    const bool listening = listenCheck->isChecked() && band_ >= 0;
    QStringList shown;
    QStringList spoken;
    for (int band = 0; band < BandCount; ++band) {
        const QString entry = QStringLiteral("%1 %2").arg(bands().at(band).frequency,
            beacons().at(beaconAtSlot(band, slotOfHour)).callSign);
        if (listening && band == band_) {
            shown << QStringLiteral("<span style=\"color:#00FF00\">&#9654; %1</span>").arg(entry.toHtmlEscaped());
            spoken << entry + QStringLiteral(" (listening)");
        } else {
            shown << entry.toHtmlEscaped();
            spoken << entry;
        }
    }
    const QString next = QStringLiteral("next slot in %1 s").arg(toNext);
    onAirStrip->setText(QStringLiteral("On the air: ") + shown.join(QStringLiteral(" &nbsp; ")) + QStringLiteral(" &nbsp; — ")
        + next);
    const QString name = QStringLiteral("On the air: ") + spoken.join(QStringLiteral(", ")) + QStringLiteral("; ") + next;
    if (onAirStrip->accessibleName() != name)
        onAirStrip->setAccessibleName(name);
}

void MonitorHearing::monitorClosing()
{
    stripTimer_->stop();
    listener_->stop();
    if (propagationWindow_)
        propagationWindow_->close();
}
