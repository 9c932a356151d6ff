#include "main_window.h"

#include "accessibility.h"
#include "clickable_label.h"
#include "clock_box.h"
#include "clock_display.h"
#include "clock_health.h"
#include "clock_health_sign.h"
#include "control_builders.h"
#include "handed_call_sign.h"
#include "lookup_address.h"
#include "picture_loading.h"
#include "screen_placement.h"
#include "sync_log.h"
#include "sync_session.h"
#include "time_servers.h"
#include "twips.h"
#include "wall_clock.h"
#include "wall_clock_timer.h"

#include <QPointer>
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
constexpr int WideOuterWidth = 6375; // twips
constexpr int ClientHeight = 2835; // twips
// The widths above include the designed 45-twip border on each side.
constexpr int DesignedBorders = 90; // twips

} // namespace

MainWindow::MainWindow()
    : FormWindow(Name)
    , clockFormat_(clockFormat(regionalLocale()))
{
    setWindowTitle(QStringLiteral("Sparvane"));
    setWindowIcon(programIcon());
    setWindowFlags(FixedWindowFlags);
    setAutoFillBackground(true);
    setColours(this, colours::White, colours::Grey);

    buildBackground();
    buildClockArea();
    buildToolsArea();
    buildHiddenControls();
    measureSyncPanelFonts();

    describeControls();
    txtLocalTime->setReader([this] { return clockTexts(wallClock().now(), clockFormat_).local; });
    txtUTCTime->setReader([this] { return clockTexts(wallClock().now(), clockFormat_).utc; });

    Timer1 = new WallClockTimer(1000, 3, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &WallClockTimer::timeout, this, &MainWindow::Timer1_Timer);
    // Nobody may be watching the automatic sync: the exchange never makes a large step.
    autoSync_ = new AutoSync(syncSession(), this);
    connect(autoSync_, &AutoSync::due, this, [this] { synchronise(SyncTrigger::Automatic); });
    connect(autoSync_, &AutoSync::dueChanged, this, &MainWindow::showWhenAutoSyncIsDue);
    check1->installEventFilter(this);

    // The outcome of the program's one synchronisation is told, whoever started it and whether the
    // panel is open or not.
    SyncSession &session = syncSession();
    connect(&session, &SyncSession::logCleared, this, [this] { syncOutcome_.reset(); });
    connect(&session, &SyncSession::lineLogged, this,
        [this](const QString &line) { syncOutcome_.offer(syncLog::spokenOutcome(line)); });
    // The operator's own choices are remembered, and only those: a first start stores nothing.
    connect(check1, &QCheckBox::clicked, this, [](bool on) { AutoSync::rememberOn(on); });
    new ClockHealthSign(Image3, session.health()); // the icon owns it
    // Opt-in periodic checks; one never interrupts an exchange under way.
    connect(session.health(), &ClockHealth::checkDue, this, [this] {
        if (!syncSession().busy())
            checkClock();
    });
    session.health()->followCheckSetting();

    connect(check1, &QCheckBox::toggled, this, &MainWindow::check1_Click);
    connect(Image3, &ClickableLabel::clicked, this, &MainWindow::Image3_Click);
    connect(Command3, &QPushButton::clicked, this, &MainWindow::Command3_Click);
    connect(Command8, &QPushButton::clicked, this, &MainWindow::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &MainWindow::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &MainWindow::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &MainWindow::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &MainWindow::Command12_Click);
    connect(Command13, &QPushButton::clicked, this, &MainWindow::Command13_Click);
    connect(Label2, &ClickableLabel::clicked, this, &MainWindow::Label2_Click);
    connect(Label4, &ClickableLabel::clicked, this, &MainWindow::Label4_Click);
    connect(Label8, &ClickableLabel::clicked, this, &MainWindow::Label8_Click);
    connect(Label10, &ClickableLabel::clicked, this, &MainWindow::Label10_Click);
    Text1->installEventFilter(this);

    setFixedHeight(twips(ClientHeight));
    resize(twips(NarrowOuterWidth - DesignedBorders), twips(ClientHeight));
}

void MainWindow::Form_Load()
{
    show();
    setOuterWidth(NarrowOuterWidth);
    centreOnScreen(this);
    txtLocalTime->showTime(localDateTimeText(wallClock().now(), clockFormat_));
    accessibility::parkFocus(this);
    // The server the panel shows once it opens, and the one a sync uses until then.
    const QString server = AutoSync::rememberedServer();
    syncSession().setServer(server.isEmpty() ? timeServers().at(ShownTimeServer) : server);
    autoSync_->begin(wallClock().now());
    check1->setChecked(AutoSync::rememberedOn());
    Timer1->start();
}

void MainWindow::buildDeferredControls()
{
    if (syncPanelBuilt())
        return;
    buildSyncPanel();
    describeSyncPanel();
    prepareSyncPanel();
    setSyncPanelReachable(false);
}

void MainWindow::prepareSyncPanel()
{
    SyncSession &session = syncSession();
    // The server in use shows in the box; the list offers the others.
    const QString server = session.server();
    Combo1->addItems(timeServers());
    Combo1->setCurrentIndex(0);
    Combo1->setEditText(server);
    // A name is taken once the operator is done with it (Enter, leaving the box, a pick from the
    // list, or a sync or check started by hand): one half typed is no server to sync with.
    connect(Combo1->lineEdit(), &QLineEdit::editingFinished, this, &MainWindow::takeServer);
    connect(Combo1, &QComboBox::activated, this, &MainWindow::takeServer);

    // The log shows the program's one synchronisation, whoever started it. The newest line stays in
    // view, so an outcome is seen without scrolling; a success then scrolls its own line to the top.
    List1->addItems(session.lines());
    connect(&session, &SyncSession::logCleared, List1, &QListWidget::clear);
    connect(&session, &SyncSession::lineLogged, List1, [this](const QString &line) {
        List1->addItem(line);
        List1->scrollToBottom();
    });
    connect(&session, &SyncSession::succeeded, List1, [this] {
        if (List1->count() > 0)
            List1->scrollToItem(List1->item(List1->count() - 1), QAbstractItemView::PositionAtTop);
    });

    preciseCheckBox->setChecked(session.protocol() == SyncSession::Protocol::Ntp);
    connect(preciseCheckBox, &QCheckBox::clicked, this, &MainWindow::preciseCheckBoxClicked);
    connect(checkButton, &QPushButton::clicked, this, [this] {
        takeServer();
        checkClock();
    });
    connect(Command5, &QPushButton::clicked, this, &MainWindow::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &MainWindow::Command6_Click);
    connect(Label7, &ClickableLabel::clicked, this, &MainWindow::Label7_Click);
}

void MainWindow::Form_QueryUnload()
{
    syncSession().stop();
    CloseAll();
}

void MainWindow::CloseAll()
{
    Forms::instance().CloseAll();
}

void MainWindow::Timer1_Timer()
{
    const ClockTexts texts = clockTexts(wallClock().now(), clockFormat_);
    txtLocalTime->showTime(texts.local);
    txtUTCTime->showTime(texts.utc);
    // The boxes go to the screen before the caption changes: what the display server says back
    // about the caption then finds the program with nothing else to do.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    setWindowTitle(texts.caption);
}

void MainWindow::Command5_Click()
{
    takeServer();
    synchronise(SyncTrigger::Operator);
}

void MainWindow::takeServer()
{
    // Enter in the box and the focus leaving it both end one edit, and a pick from the list may end
    // it too: the choice is used and stored once, and a name the session has already is not stored.
    const QString server = Combo1->currentText();
    if (server == syncSession().server())
        return;
    syncSession().setServer(server);
    AutoSync::rememberServer(server);
}

void MainWindow::checkClock()
{
    // A check takes several seconds of queries: the operator hears that it has started.
    accessibility::announce(this, QStringLiteral("checking the clock…"));
    syncSession().check();
}

void MainWindow::synchronise(SyncTrigger trigger)
{
    // The session holds the server the operator last chose; the daily sync never takes a name still
    // being typed.
    syncSession().start(trigger);
}

void MainWindow::preciseCheckBoxClicked()
{
    syncSession().setProtocol(
        preciseCheckBox->isChecked() ? SyncSession::Protocol::Ntp : SyncSession::Protocol::Time);
}

void MainWindow::check1_Click()
{
    autoSync_->setOn(check1->isChecked());
}

void MainWindow::showWhenAutoSyncIsDue()
{
    QString tip = QStringLiteral("Sync clock every 24 hrs.");
    if (autoSync_->isOn()) {
        const QDateTime due = wallClock().now().addMSecs(autoSync_->msUntilDue()).toLocalTime();
        tip += QStringLiteral("\nNext automatic sync: ")
            + clockFormat_.locale.toString(due.date(), clockFormat_.shortDate) + QLatin1Char(' ')
            + clockFormat_.locale.toString(due.time(), QLocale::ShortFormat);
    } else {
        tip += QStringLiteral("\nAutomatic sync is off.");
    }
    check1->setToolTip(tip);
}

void MainWindow::Image3_Click()
{
    buildDeferredControls();
    SyncSession &session = syncSession();
    session.clearLog();
    session.addLine(QStringLiteral("Select Time server above."));
    session.addLine(QStringLiteral("Internet connection is required."));
    setOuterWidth(WideOuterWidth);
    setSyncPanelReachable(true);
    recentreHorizontally(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The operator asked for the panel: its first control takes the focus, and a screen reader
    // hears after it that the panel is open.
    Combo1->setFocus(Qt::OtherFocusReason);
    accessibility::announce(this, QStringLiteral("synchronization panel open"));
}

void MainWindow::Command6_Click()
{
    setSyncPanelReachable(false);
    setOuterWidth(NarrowOuterWidth);
    recentreHorizontally(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::setOuterWidth(int twipsWidth)
{
    // The inside is what the layout is drawn for: it is the designed width less the designed
    // borders, whatever frame the window manager draws (which may not even exist yet).
    setFixedWidth(twips(twipsWidth - DesignedBorders));
}

FormWindow *MainWindow::openForm(const QString &name, QWidget *opener)
{
    FormWindow *form = Forms::instance().Load(name);
    if (form) {
        form->setOpener(opener);
        form->show();
    }
    return form;
}

void MainWindow::Command8_Click()
{
    // The credits box has no title bar and no taskbar button: once another window covers it, "?"
    // is the only way back to it, so an open box comes to the front with the focus.
    if (FormWindow *credits = openForm(formNames::Credits, Command8)) {
        credits->raise();
        credits->activateWindow();
    }
}

void MainWindow::Command9_Click()
{
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
    FormWindow *monitor = Forms::instance().Load(formNames::BeaconMonitor);
    if (!monitor)
        return;
    monitor->setOpener(Command9);
    monitor->show();
    monitor->setWindowState(monitor->windowState() & ~Qt::WindowMinimized);
    monitor->raise();
}

void MainWindow::Command11_Click()
{
    // A log book about to open takes the call sign shown here; an open one keeps its own.
    Forms &forms = Forms::instance();
    const QString logBook = formNames::LogBook;
    if (!forms.isLoaded(logBook))
        handedCallSign::hand(Text1->text());
    if (FormWindow *form = forms.Load(logBook))
        form->setOpener(Command11);
}

void MainWindow::Command12_Click()
{
    if (FormWindow *map = openForm(formNames::TexasMap, Command12))
        map->setRestoresMainWindow(true);
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
}

void MainWindow::Command13_Click()
{
    if (FormWindow *map = openForm(formNames::UsGridMap, Command13))
        map->setRestoresMainWindow(true);
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
}

void MainWindow::Command3_Click()
{
    // Spaces alone are no call sign; otherwise the text goes as typed.
    if (Text1->text().trimmed().isEmpty()) {
        host().messageBox(QStringLiteral("You must enter a call sign...\r\nPress OK to continue."), QString(),
            HostServices::MessageIcon::Information);
        Text1->setFocus();
        return;
    }
    const QString address = lookup::lookupAddress(Label10->text(), Text1->text());
    if (address.isEmpty()) {
        host().setMainWindowState(HostServices::MainWindowState::Minimised);
        return;
    }
    handToDesktop(address, Command3);
}

void MainWindow::Label10_Click()
{
    Label10->setText(lookup::nextEngine(Label10->text()));
    nameSearchEngine();
}

void MainWindow::handToDesktop(const QString &address, QWidget *control)
{
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
    // Nothing on this computer takes the address: the window comes back and says so.
    host().openAddress(address, this, [this, address, control = QPointer<QWidget>(control)] {
        comeBack(control);
        host().messageBox(
            QStringLiteral("Nothing on this computer could open %1.\n\nSet a default %2 in the desktop's "
                           "settings, then try again.")
                .arg(address,
                    address.startsWith(QLatin1String("mailto:")) ? QStringLiteral("e-mail program")
                                                                 : QStringLiteral("web browser")),
            QString(), HostServices::MessageIcon::Information);
    });
}

void MainWindow::comeBack(QWidget *control)
{
    if (isMinimized())
        host().setMainWindowState(HostServices::MainWindowState::Normal);
    raise();
    activateWindow();
    if (control && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

void MainWindow::Label2_Click()
{
    handToDesktop(lookup::dxSpotsAddress(), Label2);
}

void MainWindow::Label4_Click()
{
    handToDesktop(lookup::tropoForecastAddress(), Label4);
}

void MainWindow::Label7_Click()
{
    handToDesktop(QStringLiteral("mailto:") + lookup::emailAddress(), Label7);
}

void MainWindow::Label8_Click()
{
    handToDesktop(lookup::classifiedsAddress(), Label8);
}

void MainWindow::Command10_Click()
{
    // The window was minimised for the grid utility: it comes back when that ends.
    host().startProgram(applicationFile(lookup::gridUtilityFileName()), this, [this] { comeBack(Command10); });
    host().setMainWindowState(HostServices::MainWindowState::Minimised);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The due time is read from the PC clock when the tooltip shows, in case that clock moved.
    if (watched == check1 && event->type() == QEvent::ToolTip)
        showWhenAutoSyncIsDue();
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
    return Forms::instance().get<MainWindow>(MainWindow::Name);
}

void defineMainWindow()
{
    Forms::instance().define(MainWindow::Name, [] { return new MainWindow; });
}

MainWindow *loadMainWindow()
{
    defineMainWindow();
    return qobject_cast<MainWindow *>(Forms::instance().Load(MainWindow::Name));
}
