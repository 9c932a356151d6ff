#include "main_window.h"

#include "auto_sync.h"
#include "clickable_label.h"
#include "clock_display.h"
#include "controls.h"
#include "lookup_address.h"
#include "time_servers.h"
#include "time_sync_client.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int NarrowOuterWidth = 3120; // twips
constexpr int WideOuterWidth = 6375;   // twips
constexpr int ClientHeight = 2835;     // twips

const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor LinkGreen(0x80, 0xFF, 0x80);
const QColor White(0xFF, 0xFF, 0xFF);
const QColor Black(0x00, 0x00, 0x00);
const QColor LightGrey(0xE0, 0xE0, 0xE0);

QFont tahoma(qreal size, bool bold = false, bool underline = false)
{
    return designFont(QStringLiteral("Tahoma"), size, bold, underline);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry,
                        const QString &tooltip = {})
{
    auto *button = placeChild<QPushButton>(parent, name, geometry);
    button->setText(caption);
    button->setFont(tahoma(8.25, true));
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    return button;
}

QLineEdit *makeTimeBox(QWidget *parent, const char *name, QRect geometry)
{
    auto *box = placeChild<QLineEdit>(parent, name, geometry);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(designFont(QStringLiteral("Verdana"), 9, true));
    box->setFrame(true);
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

MainWindow::MainWindow()
    : FormWindow(QStringLiteral("Form1"))
    , autoSync_(new AutoSync)
{
    setWindowTitle(QStringLiteral("Sparvane"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAutoFillBackground(true);
    setColours(this, White, QColor(0x80, 0x80, 0x80));

    // Lowest first: the background tiles, then the frames, then the controls.
    Image1 = makePicture(this, "Image1", twipsRect(0, 15, 3075, 2835), QStringLiteral(":/pictures/tile.png"));
    Image2 = makePicture(this, "Image2", twipsRect(3030, 0, 3270, 2835), QStringLiteral(":/pictures/tile.png"));
    new Shape(this, "Shape3", twipsRect(45, 45, 2940, 1290), White, std::nullopt);
    new Shape(this, "Shape4", twipsRect(2535, 600, 375, 390), LightGrey, QColor(0x00, 0xC0, 0x00));
    new Shape(this, "Shape1", twipsRect(45, 1380, 2940, 765), White, std::nullopt);
    new Shape(this, "Shape8", twipsRect(105, 1755, 1050, 330), Black, LightGrey);
    new Shape(this, "Shape11", twipsRect(1230, 1755, 780, 330), std::nullopt, QColor(0x40, 0x40, 0x40));
    new Shape(this, "Shape5", twipsRect(2055, 1755, 870, 330), Black, LightGrey);
    new Shape(this, "Shape10", twipsRect(45, 2175, 2940, 375), Black, White);
    new Shape(this, "Shape2", twipsRect(3075, 45, 3135, 1905), White, std::nullopt);
    new Shape(this, "Shape6", twipsRect(3105, 1530, 1320, 375), Black, LightGrey);
    new Shape(this, "Shape7", twipsRect(4455, 1530, 1695, 375), Black, LightGrey);
    new Shape(this, "Shape9", twipsRect(3075, 1980, 3135, 780), White, std::nullopt);

    buildClockArea();
    buildToolsArea();
    buildSyncPanel();
    buildHiddenControls();

    // Tab order as designed.
    const QList<QWidget *> tabOrder{Command1, Command2, Text1, Command3, Command4, List1, Combo1,
                                    Command5, Command6, txtLocalTime, txtUTCTime, Command8, check1,
                                    Command11, Command9, Command10, Command12, Command13};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(Label4),
                       static_cast<QWidget *>(Label7), static_cast<QWidget *>(Label8),
                       static_cast<QWidget *>(Label10), static_cast<QWidget *>(Image3)})
        w->setFocusPolicy(Qt::NoFocus);

    Timer1 = new WallClockTimer(1000, 3, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &WallClockTimer::timeout, this, &MainWindow::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(AutoSync::IntervalMs);
    connect(Timer2, &QTimer::timeout, this, &MainWindow::Timer2_Timer);

    Winsock1Client = new TimeSyncClient(this);
    connect(Winsock1Client, &TimeSyncClient::logCleared, List1, &QListWidget::clear);
    connect(Winsock1Client, &TimeSyncClient::lineLogged, List1,
            [this](const QString &line) { List1->addItem(line); });
    connect(Winsock1Client, &TimeSyncClient::successLogged, List1, [this] {
        if (List1->count() > 0)
            List1->scrollToItem(List1->item(List1->count() - 1), QAbstractItemView::PositionAtTop);
    });

    connect(check1, &QCheckBox::toggled, this, &MainWindow::check1_Click);
    connect(Image3, &ClickableLabel::clicked, this, &MainWindow::Image3_Click);
    connect(Command3, &QPushButton::clicked, this, &MainWindow::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &MainWindow::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &MainWindow::Command6_Click);
    connect(Command8, &QPushButton::clicked, this, &MainWindow::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &MainWindow::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &MainWindow::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &MainWindow::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &MainWindow::Command12_Click);
    connect(Command13, &QPushButton::clicked, this, &MainWindow::Command13_Click);
    connect(Label2, &ClickableLabel::clicked, this, &MainWindow::Label2_Click);
    connect(Label4, &ClickableLabel::clicked, this, &MainWindow::Label4_Click);
    connect(Label7, &ClickableLabel::clicked, this, &MainWindow::Label7_Click);
    connect(Label8, &ClickableLabel::clicked, this, &MainWindow::Label8_Click);
    connect(Label10, &ClickableLabel::clicked, this, &MainWindow::Label10_Click);
    Text1->installEventFilter(this);

    setFixedHeight(twips(ClientHeight));
    resize(twips(NarrowOuterWidth - 90), twips(ClientHeight));
}

MainWindow::~MainWindow()
{
    delete autoSync_;
}

void MainWindow::buildClockArea()
{
    Label1_0 = makeLabel(this, "Label1(0)", QStringLiteral("Local Time:"), twipsRect(135, 90, 1215, 255), Yellow,
                         tahoma(8.25, true));
    Label2 = makeLink(this, "Label2", QStringLiteral("HamCall DX Spots"), twipsRect(1185, 75, 1365, 195),
                      QStringLiteral("HamCall DX spots web site"), LinkGreen, tahoma(8.25, false, true));
    Command8 = makeButton(this, "Command8", QStringLiteral("?"), twipsRect(2670, 75, 270, 210));
    txtLocalTime = makeTimeBox(this, "txtLocalTime", twipsRect(105, 285, 2835, 270));
    Label4 = makeLink(this, "Label4", QStringLiteral("Tropospheric Ducting Forecast"), twipsRect(210, 570, 2400, 210),
                      QStringLiteral("Velnor's Tropospheric Ducting Forecast"), LinkGreen, tahoma(8.25, false, true));
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image3 = placeChild<ClickableLabel>(this, "Image3", twipsRect(2550, 630, 360, 345));
    Image3->setPixmap(QPixmap(QStringLiteral(":/pictures/clock.png")));
    Image3->setScaledContents(true);
    Image3->setToolTip(QStringLiteral("Synchronize Time"));
    check1 = placeChild<QCheckBox>(this, "check1", twipsRect(1080, 795, 195, 180));
    check1->setFont(designFont(QStringLiteral("Small Fonts"), 6.75));
    check1->setToolTip(QStringLiteral("Sync clock every 24 hrs."));
    setColours(check1, LightGrey, QColor(0x00, 0x80, 0x00));
    Label6 = makeLabel(this, "Label6", QStringLiteral("Auto Time Sync"), twipsRect(1320, 795, 1215, 195), White,
                       tahoma(8.25));
    Label6->setToolTip(QStringLiteral("Sync PC clock every 24 hrs."));
    Label1_1 = makeLabel(this, "Label1(1)", QStringLiteral("UTC Time:"), twipsRect(165, 810, 1125, 255), Yellow,
                         tahoma(8.25, true));
    txtUTCTime = makeTimeBox(this, "txtUTCTime", twipsRect(98, 1005, 2835, 255));
}

void MainWindow::buildToolsArea()
{
    Label3 = makeLabel(this, "Label3", QStringLiteral("Call Sign Search:"), twipsRect(135, 1455, 1860, 225), Yellow,
                       tahoma(8.25, true));
    Text1 = placeChild<QLineEdit>(this, "Text1", twipsRect(1560, 1425, 1350, 270));
    Text1->setText(QStringLiteral("N0CALL"));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setFont(tahoma(9, true));
    setColours(Text1, QColor(0x00, 0x00, 0xFF), LightGrey);
    Command11 = makeButton(this, "Command11", QStringLiteral("Log Book"), twipsRect(150, 1800, 975, 255));
    Label10 = makeLink(this, "Label10", lookup::Qrz, twipsRect(1230, 1815, 795, 270),
                       QStringLiteral("Click to Choose Call Sign Search engine."), Yellow, tahoma(8.25, true));
    Label10->setCursor(Qt::ArrowCursor);
    Command3 = makeButton(this, "Command3", QStringLiteral("Search"), twipsRect(2100, 1800, 795, 255));
    Command9 = makeButton(this, "Command9", QStringLiteral("NCDXF Beacon Monitor"), twipsRect(90, 2220, 2865, 300),
                          QStringLiteral("NCDXF/IARU Beacon Transmission Monitor"));
    Label8 = makeLink(this, "Label8", lookup::classifiedsAddress(), twipsRect(45, 2580, 1635, 195),
                      QStringLiteral("QTH Ham Classifieds"), LinkGreen, tahoma(8.25, false, true));
    Command10 = makeButton(this, "Command10", QStringLiteral("Locatron"), twipsRect(1740, 2580, 780, 240),
                           QStringLiteral("Grid Square Utility"));
    Command12 = makeButton(this, "Command12", QStringLiteral("T"), twipsRect(2565, 2580, 180, 240),
                           QStringLiteral("Texas Map"));
    Command13 = makeButton(this, "Command13", QStringLiteral("G"), twipsRect(2775, 2580, 180, 240),
                           QStringLiteral("US Grid Square Map"));
}

void MainWindow::buildSyncPanel()
{
    Combo1 = placeChild<QComboBox>(this, "Combo1", twipsRect(3120, 120, 3045, 315));
    Combo1->setEditable(true);
    Combo1->setEditText(QStringLiteral("Combo1"));
    Combo1->setFont(tahoma(8.25));
    setColours(Combo1, Black, LightGrey);
    List1 = placeChild<QListWidget>(this, "List1", twipsRect(3120, 465, 3045, 1035));
    List1->setFont(tahoma(8.25));
    setColours(List1, Black, LightGrey);
    Command6 = makeButton(this, "Command6", QStringLiteral("< Back <"), twipsRect(3150, 1575, 1245, 300));
    Command5 = makeButton(this, "Command5", QStringLiteral("Synchronize Time"), twipsRect(4500, 1575, 1620, 300));
    Label9 = makeLabel(this, "Label9",
                       QStringLiteral("This program is freeware. Please share it with your friends. Thanks."),
                       twipsRect(3420, 2040, 2475, 420), QColor(0xC0, 0xFF, 0xC0), tahoma(8.25));
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label9->setWordWrap(true);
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

void MainWindow::Form_Load()
{
    show();
    setOuterWidth(NarrowOuterWidth);
    centreOnScreen(this);
    txtLocalTime->setText(localDateTimeText(wallClock().now(), regionalLocale()));
    Command4->setFocus();
    Combo1->addItems(timeServers());
    Combo1->setCurrentIndex(0);
    Combo1->setEditText(timeServers().at(ShownTimeServer));
    check1->setChecked(true);
    Timer1->start();
}

void MainWindow::Form_QueryUnload()
{
    Winsock1Client->closeConnection();
    CloseAll();
}

void MainWindow::CloseAll()
{
    Forms::instance().CloseAll();
}

void MainWindow::Timer1_Timer()
{
    const ClockTexts texts = clockTexts(wallClock().now(), regionalLocale());
    txtLocalTime->setText(texts.local);
    txtUTCTime->setText(texts.utc);
    setWindowTitle(texts.caption);
}

void MainWindow::Command5_Click()
{
    Command4->setFocus();
    Winsock1Client->start(Combo1->currentText());
}

void MainWindow::Timer2_Timer()
{
    if (autoSync_->Timer2_Timer(check1->isChecked()))
        Command5_Click();
}

int MainWindow::syncTicks() const
{
    return autoSync_->SyncTicks;
}

void MainWindow::check1_Click()
{
    if (!check1->isChecked())
        Timer2->stop();
    if (check1->isChecked())
        Timer2->start();
}

void MainWindow::Image3_Click()
{
    List1->clear();
    List1->addItem(QStringLiteral("Select Time server above."));
    List1->addItem(QStringLiteral("Internet connection is required."));
    Command4->setFocus();
    setOuterWidth(WideOuterWidth);
    recentreHorizontally(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::Command6_Click()
{
    setOuterWidth(NarrowOuterWidth);
    recentreHorizontally(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::setOuterWidth(int twipsWidth)
{
    const int frame = frameGeometry().width() - width();
    // Without a window manager's frame yet, the design's 45-twip border on each side stands in.
    const int border = frame > 0 ? frame : twips(90);
    setFixedWidth(twips(twipsWidth) - border);
}

void MainWindow::openForm(const QString &name)
{
    if (FormWindow *form = Forms::instance().Load(name))
        form->show();
}

void MainWindow::Command8_Click()
{
    Command5->setFocus();
    openForm(QStringLiteral("Form2"));
}

void MainWindow::Command9_Click()
{
    Command4->setFocus();
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
    FormWindow *monitor = Forms::instance().Load(QStringLiteral("Form3"));
    if (!monitor)
        return;
    monitor->show();
    monitor->setWindowState(monitor->windowState() & ~Qt::WindowMinimized);
    monitor->raise();
}

void MainWindow::Command11_Click()
{
    Command5->setFocus();
    Forms::instance().Load(QStringLiteral("HL"));
}

void MainWindow::Command12_Click()
{
    Command4->setFocus();
    openForm(QStringLiteral("Form4"));
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
}

void MainWindow::Command13_Click()
{
    Command4->setFocus();
    openForm(QStringLiteral("Form5"));
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
}

void MainWindow::Command3_Click()
{
    Command4->setFocus();
    if (Text1->text().isEmpty()) {
        host().messageBox(QStringLiteral("You must enter a call sign...\r\nPress OK to continue."), QString(),
                          HostServices::MessageIcon::Information);
        Text1->setFocus();
        return;
    }
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
    const QString address = lookup::lookupAddress(Label10->text(), Text1->text());
    if (!address.isEmpty())
        host().openAddress(address);
}

void MainWindow::Label10_Click()
{
    Label10->setText(lookup::nextEngine(Label10->text()));
}

static void openLink(const QString &address)
{
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
    host().openAddress(address);
}

void MainWindow::Label2_Click()
{
    openLink(lookup::dxSpotsAddress());
}

void MainWindow::Label4_Click()
{
    openLink(lookup::tropoForecastAddress());
}

void MainWindow::Label7_Click()
{
    openLink(QStringLiteral("mailto:") + lookup::emailAddress());
}

void MainWindow::Label8_Click()
{
    openLink(lookup::classifiedsAddress());
}

void MainWindow::Command10_Click()
{
    Command4->setFocus();
    host().startProgram(applicationFile(lookup::gridUtilityFileName()));
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1) {
        if (event->type() == QEvent::KeyPress) {
            const auto key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                Command3_Click();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Text1->clear();
            return true;
        }
    }
    return FormWindow::eventFilter(watched, event);
}

MainWindow *Form1()
{
    return Forms::instance().get<MainWindow>(QStringLiteral("Form1"));
}

void defineMainWindow()
{
    Forms::instance().define(QStringLiteral("Form1"), [] { return new MainWindow; });
}
