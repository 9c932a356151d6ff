// The main window's controls, laid out as designed: positions in twips, colours, fonts, tooltips.
#include "main_window.h"

#include "clickable_label.h"
#include "clock_box.h"
#include "control_builders.h"
#include "design_fonts.h"
#include "lookup_address.h"
#include "picture_loading.h"
#include "twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using colours::Black;
using colours::LightGrey;
using colours::White;
using colours::Yellow;
const QColor LinkGreen(0x80, 0xFF, 0x80);

ClockBox *makeTimeBox(QWidget *parent, const char *name, QRect geometry)
{
    // The classic sunken border is drawn once by a frame around the box: the box is redrawn every
    // second, and without a frame of its own that redraws only its inside.
    auto *frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    frame->setGeometry(geometry);
    auto *box = new ClockBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(frame->contentsRect());
    box->setFont(designFont(QStringLiteral("Verdana"), 9, true));
    setColours(box, Black, LightGrey);
    return box;
}

ClickableLabel *makeLink(QWidget *parent, const char *name, const QString &caption, QRect geometry,
    const QString &tooltip, const QColor &colour, const QFont &font)
{
    auto *label = placeChild<ClickableLabel>(parent, name, geometry);
    label->setText(caption);
    label->setFont(font);
    label->setToolTip(tooltip);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setCursor(Qt::UpArrowCursor);
    setColours(label, colour);
    return label;
}

} // namespace

void MainWindow::buildBackground()
{
    // Lowest first: the background tiles, then the frames, then the controls.
    Image1 = makePicture(this, "Image1", twipsRect(0, 15, 3075, 2835), QStringLiteral(":/pictures/tile.png"));
    new Shape(this, "Shape3", twipsRect(45, 45, 2940, 1290), White, std::nullopt);
    new Shape(this, "Shape4", twipsRect(2535, 600, 375, 390), LightGrey, QColor(0x00, 0xC0, 0x00));
    new Shape(this, "Shape1", twipsRect(45, 1380, 2940, 765), White, std::nullopt);
    new Shape(this, "Shape8", twipsRect(105, 1755, 1050, 330), LightGrey, Black);
    new Shape(this, "Shape11", twipsRect(1230, 1755, 780, 330), colours::DarkGrey, std::nullopt);
    new Shape(this, "Shape5", twipsRect(2055, 1755, 870, 330), LightGrey, Black);
    new Shape(this, "Shape10", twipsRect(45, 2175, 2940, 375), White, Black);
}

void MainWindow::buildClockArea()
{
    Label1_0 = makeLabel(this, "Label1(0)", QStringLiteral("Local Time:"), twipsRect(135, 90, 1215, 255),
        Yellow, tahoma(8.25, true));
    Label2 = makeLink(this, "Label2", QStringLiteral("HamCall DX Spots"), twipsRect(1185, 75, 1365, 195),
        QStringLiteral("HamCall DX spots web site"), LinkGreen, tahoma(8.25, false, true));
    Command8 = makeButton(this, "Command8", QStringLiteral("?"), twipsRect(2670, 75, 270, 210));
    txtLocalTime = makeTimeBox(this, "txtLocalTime", twipsRect(105, 285, 2835, 270));
    Label4 = makeLink(this, "Label4", QStringLiteral("Tropospheric Ducting Forecast"),
        twipsRect(210, 570, 2400, 210), QStringLiteral("Velnor's Tropospheric Ducting Forecast"), LinkGreen,
        tahoma(8.25, false, true));
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image3 = placeChild<ClickableLabel>(this, "Image3", twipsRect(2550, 630, 360, 345));
    Image3->setPixmap(picture(QStringLiteral(":/pictures/clock.png")));
    Image3->setScaledContents(true);
    Image3->setToolTip(QStringLiteral("Synchronize Time"));
    check1 = placeChild<QCheckBox>(this, "check1", twipsRect(1080, 795, 195, 180));
    check1->setFont(designFont(QStringLiteral("Small Fonts"), 6.75));
    check1->setToolTip(QStringLiteral("Sync clock every 24 hrs."));
    setColours(check1, LightGrey, QColor(0x00, 0x80, 0x00));
    Label6 = makeLabel(this, "Label6", QStringLiteral("Auto Time Sync"), twipsRect(1320, 795, 1215, 195),
        White, tahoma(8.25));
    Label6->setToolTip(QStringLiteral("Sync PC clock every 24 hrs."));
    Label1_1 = makeLabel(this, "Label1(1)", QStringLiteral("UTC Time:"), twipsRect(165, 810, 1125, 255),
        Yellow, tahoma(8.25, true));
    txtUTCTime = makeTimeBox(this, "txtUTCTime", twipsRect(98, 1005, 2835, 255));
}

void MainWindow::buildToolsArea()
{
    Label3 = makeLabel(this, "Label3", QStringLiteral("Call Sign Search:"), twipsRect(135, 1455, 1860, 225),
        Yellow, tahoma(8.25, true));
    Text1 = placeChild<QLineEdit>(this, "Text1", twipsRect(1560, 1425, 1350, 270));
    Text1->setText(QStringLiteral("N0CALL"));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setFont(tahoma(9, true));
    setColours(Text1, colours::Blue, LightGrey);
    Command11 = makeButton(this, "Command11", QStringLiteral("Log Book"), twipsRect(150, 1800, 975, 255));
    Label10 = makeLink(this, "Label10", lookup::Qrz, twipsRect(1230, 1815, 795, 270),
        QStringLiteral("Click to Choose Call Sign Search engine."), Yellow, tahoma(8.25, true));
    Label10->setCursor(Qt::ArrowCursor);
    Command3 = makeButton(this, "Command3", QStringLiteral("Search"), twipsRect(2100, 1800, 795, 255));
    Command9 = makeButton(this, "Command9", QStringLiteral("NCDXF Beacon Monitor"),
        twipsRect(90, 2220, 2865, 300), QStringLiteral("NCDXF/IARU Beacon Transmission Monitor"));
    Label8 = makeLink(this, "Label8", lookup::classifiedsAddress(), twipsRect(45, 2580, 1635, 195),
        QStringLiteral("QTH Ham Classifieds"), LinkGreen, tahoma(8.25, false, true));
    Command10 = makeButton(this, "Command10", QStringLiteral("Locatron"), twipsRect(1740, 2580, 780, 240),
        QStringLiteral("Grid Square Utility"));
    Command12 = makeButton(
        this, "Command12", QStringLiteral("T"), twipsRect(2565, 2580, 180, 240), QStringLiteral("Texas Map"));
    Command13 = makeButton(this, "Command13", QStringLiteral("G"), twipsRect(2775, 2580, 180, 240),
        QStringLiteral("US Grid Square Map"));
}

void MainWindow::measureSyncPanelFonts()
{
    // Qt settles a face's line spacing and ascent when a size of it is first measured, and the
    // rounding can differ once the window is on screen: the panel's faces are measured with the rest
    // of the window, so that the panel, built when it first opens, spaces its lines as the window
    // always has (the freeware note's three lines clear the e-mail address under them).
    for (const QFont &font : {tahoma(8.25), tahoma(8.25, true), tahoma(9)})
        (void)QFontMetrics(font).lineSpacing();
}

void MainWindow::buildSyncPanel()
{
    // The panel's own background and frames, over the left one's tile and under every control.
    Image2
        = makePicture(this, "Image2", twipsRect(3030, 0, 3270, 2835), QStringLiteral(":/pictures/tile.png"));
    Image2->show();
    Image2->lower();
    Image1->lower();
    const QList<QWidget *> frames {new Shape(this, "Shape2", twipsRect(3075, 45, 3135, 1905), White, std::nullopt),
        new Shape(this, "Shape6", twipsRect(3105, 1530, 1320, 375), LightGrey, Black),
        new Shape(this, "Shape7", twipsRect(4455, 1530, 1695, 375), LightGrey, Black),
        new Shape(this, "Shape9", twipsRect(3075, 1980, 3135, 780), White, std::nullopt)};
    for (QWidget *frame : frames)
        frame->show();
    Combo1 = placeChild<QComboBox>(this, "Combo1", twipsRect(3120, 120, 3045, 315));
    Combo1->setEditable(true);
    // A typed host is used as it is; the list keeps its own entries.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setEditText(QStringLiteral("Combo1"));
    Combo1->setFont(tahoma(8.25));
    setColours(Combo1, Black, LightGrey);
    // The log gives up one line's height at its foot to the protocol choice.
    List1 = placeChild<QListWidget>(this, "List1", twipsRect(3120, 465, 3045, 810));
    List1->setFont(tahoma(8.25));
    setColours(List1, Black, LightGrey);
    // The exchange's own lines fit the box; the lines added to them (a reason, a hint, NTP's figures)
    // can be longer and wrap, so that the newest line and the outcome are read without scrolling
    // sideways.
    List1->setWordWrap(true);
    List1->setTextElideMode(Qt::ElideNone);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setResizeMode(QListView::Adjust);
    // Narrowed to its text, so that the check can sit on the same row, right-aligned with
    // "Synchronize Time" below: the one free place in the panel, and no designed control moves.
    preciseCheckBox = placeChild<QCheckBox>(this, "preciseCheckBox", twipsRect(3135, 1290, 1560, 225));
    preciseCheckBox->setText(QStringLiteral("Precise (NTP)"));
    preciseCheckBox->setFont(tahoma(8.25, true));
    preciseCheckBox->setToolTip(QStringLiteral(
        "Set the clock to the microsecond with NTP instead of the whole-second Time protocol"));
    setColours(preciseCheckBox, Yellow);
    checkButton
        = makeButton(this, "checkButton", QStringLiteral("Check Clock"), twipsRect(4710, 1260, 1410, 285));
    checkButton->setFont(tahoma(8.25));
    checkButton->setToolTip(
        QStringLiteral("Measure how far the PC clock is off with NTP, without setting it"));
    Command6 = makeButton(this, "Command6", QStringLiteral("< Back <"), twipsRect(3150, 1575, 1245, 300));
    Command5
        = makeButton(this, "Command5", QStringLiteral("Synchronize Time"), twipsRect(4500, 1575, 1620, 300));
    Label9 = makeLabel(this, "Label9",
        QStringLiteral("This program is freeware. Please share it with your friends. Thanks."),
        twipsRect(3420, 2040, 2475, 420), QColor(0xC0, 0xFF, 0xC0), tahoma(8.25));
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label9->setWordWrap(true);
    // The text takes three lines at this width; the label reaches down as far as they need (into
    // the gap above the e-mail address) so that none is cut off.
    Label9->resize(Label9->width(), qMax(Label9->height(), Label9->heightForWidth(Label9->width())));
    Label7 = makeLink(this, "Label7", lookup::emailAddress(), twipsRect(3525, 2475, 2250, 255),
        QStringLiteral("email N0CALL"), White, tahoma(9));
}

void MainWindow::buildHiddenControls()
{
    Command4 = placeChild<QPushButton>(this, "Command4", twipsRect(1470, 5190, 1215, 495));
    Command4->setText(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    Command1 = makeButton(this, "Command1", QStringLiteral(">"), twipsRect(3915, 5235, 375, 375));
    Command1->hide();
    Command2 = makeButton(this, "Command2", QStringLiteral("<"), twipsRect(3195, 5220, 375, 375));
    Command2->hide();
}
