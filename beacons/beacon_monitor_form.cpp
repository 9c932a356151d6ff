#include "beacon_monitor_form.h"

#include "accessibility.h"
#include "beacon_table.h"
#include "clickable_label.h"
#include "clock_display.h"
#include "control_builders.h"
#include "data_places.h"
#include "design_fonts.h"
#include "lookup_address.h"
#include "monitor_hearing.h"
#include "monitor_rig.h"
#include "picture_loading.h"
#include "propagation_map.h"
#include "schedule.h"
#include "screen_placement.h"
#include "sync_session.h"
#include "twips.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

constexpr int ClientWidth = 8190; // twips
// The design's 5775 twips and two lines under the band buttons: the beacons on the air on every
// band, and what was heard of the last slot.
constexpr int ClientHeight = 6330; // twips
// Ticks fall just after each half second: the schedule check first (after the main window's clock
// tick, so the UTC copy is fresh), then the marking, so a beacon is marked a few milliseconds
// after its slot starts.
constexpr int ScheduleCheckLagMs = 5;
constexpr int MarkingLagMs = 9;

using colours::Black;
using colours::ButtonGrey;
using colours::Cyan;
using colours::White;
const QColor IdleBeacon(0xC0, 0x00, 0x00);
const QColor Green(0x00, 0xFF, 0x00);
const QColor &WindowGrey = colours::DarkGrey;

QLabel *centredLabel(QWidget *parent, const char *name, const QString &text, QRect geometry,
    const QColor &colour, const QFont &font, std::optional<QColor> background = std::nullopt)
{
    QLabel *label = makeLabel(parent, name, text, geometry, colour, font, background);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

void setBeaconLook(QLabel *label, bool transmitting)
{
    setColours(label, transmitting ? Black : White, transmitting ? Green : IdleBeacon);
}

} // namespace

BeaconMonitor::BeaconMonitor()
    : FormWindow(Name)
    , tracker_(new BeaconTracker(this))
    , clockFormat_(clockFormat(regionalLocale()))
{
    setWindowTitle(QStringLiteral("NCDXF/IARU Beacon Transmission Monitor"));
    setWindowIcon(programIcon());
    setWindowFlags(FixedWindowFlags);
    setAutoFillBackground(true);
    setColours(this, White, WindowGrey);
    setFixedSize(twips(ClientWidth), twips(ClientHeight));

    // Lowest first: the background, the map, then everything that lies on the map.
    buildMap();
    // The sun, home and the path lie on the map and under every label.
    propagationMap_ = new PropagationMap(this, Image1->geometry(), QPoint(twips(90), twips(75)));
    propagationMap_->stackUnder(beaconLabels_.first());
    buildStatusArea();
    buildBandArea();
    buildHiddenControls();
    rig_ = new MonitorRig(this);
    connect(rig_, &MonitorRig::bandShown, this, &BeaconMonitor::showBand);
    hearing_ = new MonitorHearing(this, rig_);
    describeControls();

    Timer1 = new WallClockTimer(500, ScheduleCheckLagMs, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &WallClockTimer::timeout, this, &BeaconMonitor::Timer1_Timer);
    Timer2 = new WallClockTimer(500, MarkingLagMs, this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &WallClockTimer::timeout, this, &BeaconMonitor::Timer2_Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(50);
    connect(Timer3, &QTimer::timeout, this, &BeaconMonitor::Timer3_Timer);
    connect(tracker_, &BeaconTracker::holdEnded, this, &BeaconMonitor::endHold);

    connect(Command2, &QPushButton::clicked, this, &BeaconMonitor::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &BeaconMonitor::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &BeaconMonitor::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &BeaconMonitor::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &BeaconMonitor::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &BeaconMonitor::Command7_Click);
    connect(Label9, &ClickableLabel::clicked, this, &BeaconMonitor::Label9_Click);

    Timer1->start();
    Timer2->start();
}

void BeaconMonitor::buildMap()
{
    Image2
        = makePicture(this, "Image2", twipsRect(15, -60, 8160, 5910), QStringLiteral(":/pictures/tile.png"));
    Image1 = makePicture(
        this, "Image1", twipsRect(45, 45, 8100, 5235), QStringLiteral(":/beacons/world_map.png"), false);
    for (const Beacon &beacon : beacons()) {
        const QRect at = beacon.position;
        QLabel *label = centredLabel(this, "", beacon.caption,
            twipsRect(at.x(), at.y(), at.width(), at.height()), White, tahoma(9, true), IdleBeacon);
        label->setObjectName(QStringLiteral("Beacon_") + beacon.caption);
        label->setToolTip(beacon.tooltip);
        beaconLabels_ << label;
    }
}

void BeaconMonitor::buildStatusArea()
{
    Label6 = makeLabel(
        this, "Label6", QString(), twipsRect(90, 5025, 2310, 240), colours::PaleYellow, tahoma(9, true));
    Label7 = makeLabel(
        this, "Label7", QStringLiteral("UTC Time"), twipsRect(900, 4170, 900, 195), Cyan, tahoma(9, true));
    Label1 = centredLabel(this, "Label1", QString(), twipsRect(60, 4425, 2415, 195), Cyan, tahoma(9, true));
    Label4 = centredLabel(this, "Label4", QString(), twipsRect(3113, 4800, 1965, 210),
        QColor(0xC0, 0xFF, 0xC0), tahoma(8.25, true));
    Label2 = centredLabel(
        this, "Label2", QString(), twipsRect(2618, 5025, 2955, 255), White, tahoma(8.25, true));
    Label8 = centredLabel(this, "Label8", QStringLiteral("waiting . . ."), twipsRect(3338, 5040, 1515, 195),
        White, tahoma(8.25, true));
    Label8->hide();
    Label5 = centredLabel(this, "Label5", QString(), twipsRect(5610, 60, 2520, 210), White,
        tahoma(8.25, false), QColor(0x00, 0x00, 0x80));
    Label5->hide();

    Command3 = placeChild<QPushButton>(this, "Command3", twipsRect(6855, 300, 1185, 285));
    Command3->setText(QStringLiteral("Time Sync."));
    Command3->setFont(tahoma(9, true));
    Command3->setToolTip(QStringLiteral("Internet connection is required."));
    Command3->setAutoDefault(false);
    setButtonFace(Command3, colours::LightGrey);

    Label9 = placeChild<ClickableLabel>(this, "Label9", twipsRect(5535, 1530, 2505, 240));
    Label9->setText(QStringLiteral("International Beacon Project"));
    Label9->setFont(tahoma(8.25, true, true));
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label9->setCursor(Qt::UpArrowCursor);
    Label9->setToolTip(lookup::beaconProjectAddress());
    setColours(Label9, colours::Blue);
}

void BeaconMonitor::buildBandArea()
{
    const int buttonLefts[BandCount] = {270, 1920, 3435, 5025, 6615};
    const int labelLefts[BandCount] = {945, 2595, 4125, 5715, 7305};
    const char *buttonNames[BandCount] = {"Command2", "Command4", "Command5", "Command6", "Command7"};
    const char *labelNames[BandCount] = {"Label10", "Label11", "Label12", "Label13", "Label14"};
    QLabel **frequencyLabels[BandCount] = {&Label10, &Label11, &Label12, &Label13, &Label14};
    QPushButton **buttons[BandCount] = {&Command2, &Command4, &Command5, &Command6, &Command7};
    for (int b = 0; b < BandCount; ++b) {
        const Band &band = bands().at(b);
        auto *button
            = placeChild<QPushButton>(this, buttonNames[b], twipsRect(buttonLefts[b], 5355, 645, 345));
        button->setText(band.caption);
        button->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
        button->setAutoDefault(false);
        setButtonFace(button, ButtonGrey);
        *buttons[b] = button;
        bandButtons_ << button;
        *frequencyLabels[b] = makeLabel(this, labelNames[b], band.frequency,
            twipsRect(labelLefts[b], 5400, 720, 270), colours::LightGrey, tahoma(9.75, true));
    }
}

void BeaconMonitor::buildHiddenControls()
{
    // The check boxes and the focus sink lie below the client area, where nobody sees them: the
    // design's places, moved down by the strip under the map.
    constexpr int Below = ClientHeight - 5775;
    const QRect checkPlaces[BandCount] = {twipsRect(630, 6210 + Below, 1005, 240),
        twipsRect(2430, 6165 + Below, 1005, 240), twipsRect(4005, 6135 + Below, 1005, 240),
        twipsRect(5625, 6135 + Below, 1005, 240), twipsRect(7020, 6120 + Below, 1005, 240)};
    const char *checkNames[BandCount] = {"Check1", "Check2", "Check3", "Check4", "Check5"};
    QCheckBox **checks[BandCount] = {&Check1, &Check2, &Check3, &Check4, &Check5};
    for (int b = 0; b < BandCount; ++b) {
        auto *check = placeChild<QCheckBox>(this, checkNames[b], checkPlaces[b]);
        check->setText(bands().at(b).frequency);
        check->setFont(designFont(QStringLiteral("MS Sans Serif"), 9.75, true));
        setColours(check, ButtonGrey, WindowGrey);
        *checks[b] = check;
        bandChecks_ << check;
    }
    Label3 = makeLabel(
        this, "Label3", QStringLiteral("Label3"), twipsRect(3900, 705, 840, 225), White, tahoma(9, true));
    Label3->hide();
    List1 = placeChild<QListWidget>(this, "List1", twipsRect(3990, 450, 660, 255));
    List1->hide();
    Command1 = placeChild<QPushButton>(this, "Command1", twipsRect(1605, 6075 + Below, 750, 195));
    Command1->setText(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
}

void BeaconMonitor::Form_Load()
{
    show();
    centreOnScreen(this);
    Label2->setText(QStringLiteral("Select Beacons to track below."));
    accessibility::parkFocus(this);
    propagationMap_->refresh();
}

void BeaconMonitor::Form_QueryUnload()
{
    Timer1->stop();
    Timer2->stop();
    // The progress display and a hold under way end with the window: neither may run on a window
    // that is going.
    Timer3->stop();
    tracker_->cancelHold();
    hearing_->monitorClosing();
    rig_->monitorClosing();
    host().setMainWindowState(HostServices::MainWindowState::Normal);
}

void BeaconMonitor::stop_blinky()
{
    markedCall_.clear();
    for (QLabel *label : std::as_const(beaconLabels_))
        setBeaconLook(label, false);
    propagationMap_->showBeacon(std::nullopt);
}

void BeaconMonitor::Timer2_Timer()
{
    if (std::exchange(skipMarking_, false))
        return;
    const QString dueCall = tracker_->dueCall();
    markedCall_.clear();
    std::optional<int> marked;
    for (qsizetype i = 0; i < beaconLabels_.size(); ++i) {
        const Beacon &beacon = beacons().at(i);
        const bool transmitting = dueCall == beacon.callSign;
        if (transmitting) {
            Label6->setText(beacon.location);
            markedCall_ = dueCall;
            nameOnAir(beacon);
            marked = int(i);
        }
        setBeaconLook(beaconLabels_.at(i), transmitting);
    }
    propagationMap_->showBeacon(marked);
}

void BeaconMonitor::Timer1_Timer()
{
    if (tracker_->check(wallClock().now()))
        showDueBeacon();

    Label1->setText(clockTexts(wallClock().now(), clockFormat_).utc);
    if (!tracker_->isHolding() && syncSession().endedInSuccess()) {
        Timer3->stop();
        pause(syncHoldSeconds_);
    }
}

void BeaconMonitor::showDueBeacon()
{
    const bool sameBeacon = !markedCall_.isEmpty() && markedCall_ == tracker_->dueCall();
    Label2->show();
    Label8->hide();
    Label3->setText(tracker_->dueCall());
    stop_blinky();
    // The marking keeps its own half-second phase: restarting it from here would push it to the
    // next half second whenever this check runs late. A new beacon is marked at once instead; the
    // beacon that was marked already stays idle for one marking tick, so its new transmission
    // shows as the mark going out and coming back.
    if (!Timer2->isActive())
        Timer2->start();
    if (sameBeacon)
        skipMarking_ = true;
    else
        Timer2_Timer();
    tellOnAir();
}

void BeaconMonitor::pause(double seconds)
{
    tracker_->hold(seconds);
}

bool BeaconMonitor::isHolding() const
{
    return tracker_->isHolding();
}

void BeaconMonitor::endHold()
{
    Label5->hide();
    syncSession().clearLog();
}

void BeaconMonitor::Command3_Click()
{
    Timer3->start();
    Label5->show();
    syncSession().start();
}

void BeaconMonitor::Timer3_Timer()
{
    const SyncSession &session = syncSession();
    showSyncLines({session.failureReason(), session.outcomeLine()});
}

void BeaconMonitor::showSyncLines(const QStringList &lines)
{
    // The log indents its lines; on their own here the indent is only lost room.
    QStringList shown;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            shown << line.trimmed();
    const QString text = shown.join(QLatin1Char('\n'));
    if (text == Label5->text())
        return;
    Label5->setText(text);
    // The label grows to the left to hold its lines whole, up to the widest that the top of the map
    // has room for; a longer line wraps there, left of "Time Sync." so that the button never hides it.
    const QRect designed = twipsRect(5610, 60, 2520, 210);
    const int widest = twips(5400);
    const int padding = 6;
    int longest = 0;
    for (const QString &line : std::as_const(shown))
        longest = qMax(longest, Label5->fontMetrics().horizontalAdvance(line) + padding);
    // Below the first line lies "Time Sync.": more lines keep to the left of it.
    const int right = Command3->geometry().left() - padding;
    if (shown.size() > 1 && longest <= widest) {
        Label5->setWordWrap(false);
        const int width = qMax(designed.width(), longest);
        Label5->setGeometry(right - width, designed.top(), width,
            qMax(designed.height(), int(shown.size()) * Label5->fontMetrics().lineSpacing()));
        return;
    }
    if (longest <= widest) {
        Label5->setWordWrap(false);
        const int width = qMax(designed.width(), longest);
        Label5->setGeometry(designed.right() + 1 - width, designed.top(), width, designed.height());
        return;
    }
    Label5->setWordWrap(true);
    Label5->setGeometry(right - widest, designed.top(), widest, designed.height());
    Label5->resize(widest, qMax(designed.height(), Label5->heightForWidth(widest)));
}

void BeaconMonitor::Label9_Click()
{
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
    host().openAddress(lookup::beaconProjectAddress());
}

void BeaconMonitor::chooseBand(int index)
{
    rig_->bandChosen(index);
    showBand(index);
}

void BeaconMonitor::showBand(int index)
{
    const Band &band = bands().at(index);
    Label8->show();
    Label2->hide();
    Timer2->stop();
    stop_blinky();
    propagationMap_->clearBeacon();
    Label2->setText(band.status);
    Label4->setText(band.tuningHint);
    for (qsizetype b = 0; b < bandChecks_.size(); ++b)
        bandChecks_.at(b)->setChecked(b == index);
    List1->clear();
    hearing_->bandShown(index);

    if (!tracker_->chooseBand(index, readOnlyDataFile(band.fileName))) {
        // Without its schedule the band cannot be followed: say which file is missing and carry on.
        Label8->hide();
        Label2->setText(QStringLiteral("Cannot read schedule %1").arg(band.fileName.mid(1)));
        Label2->show();
        for (QPushButton *button : std::as_const(bandButtons_))
            setButtonFace(button, ButtonGrey);
        showChosenBand(-1);
        return;
    }
    List1->addItems(tracker_->items());
    for (qsizetype b = 0; b < bandButtons_.size(); ++b)
        setButtonFace(bandButtons_.at(b), b == index ? Green : ButtonGrey);
    showChosenBand(index);
    // The schedule says who is on the air already: no need to wait for the next slot.
    if (tracker_->catchUp(wallClock().now()))
        showDueBeacon();
}

void BeaconMonitor::Command2_Click()
{
    chooseBand(0);
}
void BeaconMonitor::Command4_Click()
{
    chooseBand(1);
}
void BeaconMonitor::Command5_Click()
{
    chooseBand(2);
}
void BeaconMonitor::Command6_Click()
{
    chooseBand(3);
}
void BeaconMonitor::Command7_Click()
{
    chooseBand(4);
}

BeaconMonitor *Form3()
{
    return Forms::instance().get<BeaconMonitor>(BeaconMonitor::Name);
}

void defineBeaconMonitor()
{
    Forms::instance().define(BeaconMonitor::Name, [] { return new BeaconMonitor; });
}
