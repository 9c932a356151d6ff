#include "accessibility.h"
#include "auto_sync.h"
#include "auxiliary_windows.h"
#include "beacon_monitor_form.h"
#include "clickable_label.h"
#include "clock_box.h"
#include "clock_display.h"
#include "credits_window.h"
#include "locatron_window.h"
#include "log_book.h"
#include "main_window.h"
#include "monitor_driver.h"
#include "monitor_rig.h"
#include "sync_session.h"
#include "test_environment.h"
#include "window_controls.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// What a screen reader finds in every window, through Qt's own accessibility interfaces: roles,
// names, states and actions of the controls; the Tab chain; Enter, Space and Escape; where the
// focus goes; and what the windows tell without moving the focus.
class WindowAccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowControls_data();
    void mainWindowControls();
    void logBookControls_data();
    void logBookControls();
    void beaconMonitorControls_data();
    void beaconMonitorControls();
    void auxiliaryWindowControls_data();
    void auxiliaryWindowControls();
    void locatronControls_data();
    void locatronControls();

    void noControlSitsInsideAWindowWithinTheWindow();
    void tabVisitsOnlyControlsOnScreenInReadingOrder();
    void actionsLeaveTheFocusOnTheControlThatActed();
    void linksAndTheClockIconWorkFromTheKeyboard_data();
    void linksAndTheClockIconWorkFromTheKeyboard();
    void searchEngineIsChosenFromTheKeyboard();
    void linksShowAFocusMarkAndNothingElseChanges();
    void enterPressesTheFocusedButton();
    void escapeClosesTheSecondaryWindows_data();
    void escapeClosesTheSecondaryWindows();
    void closingAWindowReturnsTheFocusToItsOpener_data();
    void closingAWindowReturnsTheFocusToItsOpener();
    void monitorTellsTheBeaconOnTheAirOncePerSlot_data();
    void monitorTellsTheBeaconOnTheAirOncePerSlot();
    void monitorTellsNothingWhileAnotherWindowIsInUseOrWhenTurnedOff();
    void followListMovesByArrowKeysAndFollowsOnEnter();
    void rigSettingsErrorLabelsItsFieldAndTakesTheFocus();
    void clockBoxStaysStillWhileFocused();
    void monitorChecksTheChosenBandAndHidesItsSchedule();
    void logBookTellsAddSaveAndDelete();
    void syncOutcomeIsToldOncePerExchange();

private:
    struct Expected
    {
        QAccessible::Role role;
        QString name;
        bool tabStop;
        bool pressable;
    };
    static void addRow(const char *control, QAccessible::Role role, const QString &name, bool tabStop,
        bool pressable = false);
    static void checkControl(QWidget *window);
    template <typename W> W *open(const QString &formName);
    static void activate(QWidget *window);
    void writeSchedule(const QString &name, const QByteArray &text);

    std::unique_ptr<TestEnvironment> env_;
    MainWindow *main_ = nullptr;
};

namespace {

QStringList announcements;

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The widgets Tab visits from the window's start, in order, once round.
QStringList tabChain(QWidget *window)
{
    QStringList chain;
    QWidget *widget = window;
    do {
        widget = widget->nextInFocusChain();
        if (widget != window && widget->isVisibleTo(window) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            chain << widget->objectName();
    } while (widget != window);
    return chain;
}

bool onScreen(QWidget *window, QWidget *widget)
{
    const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(at);
}

} // namespace

void WindowAccessibilityTest::initTestCase()
{
    connect(&accessibility::Announcements::instance(), &accessibility::Announcements::told, this,
        [](QWidget *window, const QString &text) {
            // What a screen reader would find on the window's notification.
            const auto notifications = window->findChildren<QWidget *>(QStringLiteral("announcer"));
            QVERIFY(!notifications.isEmpty());
            QWidget *notification = notifications.last();
            QAccessibleInterface *iface = accessibleOf(notification);
            QCOMPARE(iface->role(), QAccessible::Notification);
            QCOMPARE(iface->text(QAccessible::Name), text);
            QVERIFY(!iface->state().invisible);
            QVERIFY(!iface->state().focusable);
            QVERIFY(notification->size().isEmpty());
            announcements << text;
        });
}

void WindowAccessibilityTest::init()
{
    env_ = std::make_unique<TestEnvironment>(QDateTime(QDate(2004, 7, 16), QTime(17, 3, 9)));
    main_ = loadMainWindow();
    defineLogBookWindow();
    defineBeaconMonitor();
    defineAuxiliaryWindows();
    announcements.clear();
}

void WindowAccessibilityTest::cleanup()
{
    main_ = nullptr;
    env_.reset();
}

template <typename W> W *WindowAccessibilityTest::open(const QString &formName)
{
    return qobject_cast<W *>(Forms::instance().Load(formName));
}

void WindowAccessibilityTest::activate(QWidget *window)
{
    // Only the window in use speaks.
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void WindowAccessibilityTest::writeSchedule(const QString &name, const QByteArray &text)
{
    QFile file(QDir(env_->folder()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void WindowAccessibilityTest::addRow(
    const char *control, QAccessible::Role role, const QString &name, bool tabStop, bool pressable)
{
    QTest::newRow(control) << QString::fromLatin1(control) << static_cast<int>(role) << name << tabStop
                           << pressable;
}

void WindowAccessibilityTest::checkControl(QWidget *window)
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, tabStop);
    QFETCH(bool, pressable);

    QWidget *widget = window->objectName() == control ? window : ::control<QWidget>(window, qPrintable(control));
    QVERIFY2(widget, qPrintable(control));
    QAccessibleInterface *iface = accessibleOf(widget);
    QVERIFY(iface && iface->isValid());
    QCOMPARE(iface->role(), static_cast<QAccessible::Role>(role));
    if (iface->role() == QAccessible::ComboBox
        && QGuiApplication::platformName() != QLatin1String("windows")) {
        // Qt names a combo box on Linux by its text and says what it is through its label.
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    } else {
        QCOMPARE(iface->text(QAccessible::Name), name);
    }
    if (widget != window) {
        const bool reachable
            = widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
        QCOMPARE(reachable, tabStop);
        if (tabStop)
            QVERIFY(iface->state().focusable && !iface->state().invisible);
        // A stop is where the eye can see it, and nothing out of sight is exposed as showing.
        if (tabStop)
            QVERIFY(onScreen(window, widget));
        if (!window->rect().intersects(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())))
            QVERIFY(iface->state().invisible);
    }
    if (QAccessibleActionInterface *actions = iface->actionInterface())
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), pressable);
    else
        QVERIFY(!pressable);
}

#define CONTROL_COLUMNS()                                                                                    \
    QTest::addColumn<QString>("control");                                                                    \
    QTest::addColumn<int>("role");                                                                           \
    QTest::addColumn<QString>("name");                                                                       \
    QTest::addColumn<bool>("tabStop");                                                                       \
    QTest::addColumn<bool>("pressable")

void WindowAccessibilityTest::mainWindowControls_data()
{
    CONTROL_COLUMNS();
    // The window is the program, whatever time its title shows.
    addRow("Form1", QAccessible::Window, "Sparvane", false);
    // Spoken names start with the text on screen.
    addRow("txtLocalTime", QAccessible::EditableText, "Local Time", true);
    addRow("txtUTCTime", QAccessible::EditableText, "UTC Time", true);
    addRow("check1", QAccessible::CheckBox, "Auto Time Sync", true);
    addRow("Text1", QAccessible::EditableText, "Call Sign Search", true);
    addRow("Label10", QAccessible::Button, "Search engine: QRZ", true, true);
    addRow("Command8", QAccessible::Button, "About Sparvane", true, true);
    addRow("Command12", QAccessible::Button, "T, Texas Map", true, true);
    addRow("Command13", QAccessible::Button, "G, US Grid Square Map", true, true);
    addRow("Command3", QAccessible::Button, "Search", true, true);
    addRow("Command9", QAccessible::Button, "NCDXF Beacon Monitor", true, true);
    addRow("Command10", QAccessible::Button, "Locatron", true, true);
    addRow("Command11", QAccessible::Button, "Log Book", true, true);
    addRow("Label2", QAccessible::Link, "HamCall DX Spots", true, true);
    addRow("Label4", QAccessible::Link, "Tropospheric Ducting Forecast", true, true);
    addRow("Label8", QAccessible::Link, "QTH Ham Classifieds", true, true);
    addRow("Image3", QAccessible::Button, "Open the synchronization panel", true, true);
    // The sync panel is closed: its controls are out of the chain.
    addRow("Combo1", QAccessible::ComboBox, "Time server", false, true);
    addRow("List1", QAccessible::List, "Synchronization log", false);
    addRow("Command6", QAccessible::Button, "Back", false, true);
    addRow("Label7", QAccessible::Link, "Write to the author", false, true);
    addRow("Command5", QAccessible::Button, "Synchronize Time", false, true);
    addRow("checkButton", QAccessible::Button, "Check Clock", false, true);
    addRow("Command4", QAccessible::Button, QString(), false);
    addRow("Image1", QAccessible::Client, QString(), false);
}

void WindowAccessibilityTest::mainWindowControls()
{
    checkControl(main_);
}

void WindowAccessibilityTest::logBookControls_data()
{
    CONTROL_COLUMNS();
    addRow("HL", QAccessible::Window, "Log Book", false);
    addRow("Frame1", QAccessible::Grouping, "Station", false);
    addRow("cboName", QAccessible::ComboBox, "Call sign", true, true);
    addRow("txtIcNo", QAccessible::EditableText, "Name", true);
    addRow("txtAddress", QAccessible::EditableText, "Location", true);
    addRow("txtTel", QAccessible::EditableText, "Frequency", true);
    addRow("Frame2", QAccessible::Grouping, "New station", false);
    addRow("Text1", QAccessible::EditableText, "New call sign", true);
    addRow("cmdNew", QAccessible::Button, "Add", true, true);
    addRow("cmdSave", QAccessible::Button, "Save", true, true);
    addRow("cmdDelete", QAccessible::Button, "Delete", true, true);
}

void WindowAccessibilityTest::logBookControls()
{
    checkControl(open<LogBookWindow>(LogBookWindow::Name));
}

void WindowAccessibilityTest::beaconMonitorControls_data()
{
    CONTROL_COLUMNS();
    addRow("Form3", QAccessible::Window, "NCDXF/IARU Beacon Transmission Monitor", false);
    addRow("Command3", QAccessible::Button, "Time Sync.", true, true);
    addRow("Label9", QAccessible::Link, "International Beacon Project", true, true);
    // The bands are a row of radio buttons: the chosen one is selected.
    addRow("Command2", QAccessible::RadioButton, "20 m band, 14.100 MHz", true, true);
    addRow("Command7", QAccessible::RadioButton, "10 m band, 28.200 MHz", true, true);
    addRow("announceCheck", QAccessible::CheckBox, "Announcements", true);
    addRow("Image1", QAccessible::Graphic, "World map of the NCDXF/IARU beacons", false);
    addRow("Beacon_VK6RBP", QAccessible::StaticText, "VK6RBP", false);
    addRow("Command1", QAccessible::Button, QString(), false);
    addRow("Check1", QAccessible::CheckBox, QString(), false);
    addRow("List1", QAccessible::List, QString(), false);
}

void WindowAccessibilityTest::beaconMonitorControls()
{
    checkControl(open<BeaconMonitor>(BeaconMonitor::Name));
}

void WindowAccessibilityTest::auxiliaryWindowControls_data()
{
    QTest::addColumn<QString>("form");
    CONTROL_COLUMNS();
    const auto row = [](const char *tag, const char *form, const char *control, QAccessible::Role role,
                         const QString &name, bool tabStop, bool pressable) {
        QTest::newRow(tag) << QString::fromLatin1(form) << QString::fromLatin1(control)
                           << static_cast<int>(role) << name << tabStop << pressable;
    };
    row("credits", "Form2", "Form2", QAccessible::Dialog, "About Sparvane", false, false);
    row("credits text", "Form2", "Label1", QAccessible::StaticText, creditsText(), false, false);
    row("credits button", "Form2", "Command1", QAccessible::Button, "Return to program", true, true);
    row("credits sink", "Form2", "Command2", QAccessible::Button, QString(), false, false);
    row("Texas map window", "Form4", "Form4", QAccessible::Window, "Texas Map", false, false);
    row("US map window", "Form5", "Form5", QAccessible::Window, "US Grid Square Map", false, false);
    row("Texas map", "Form4", "Image1", QAccessible::Graphic, "Map of Texas", false, false);
    row("US map", "Form5", "Image1", QAccessible::Graphic, "Map of the United States", false, false);
}

void WindowAccessibilityTest::auxiliaryWindowControls()
{
    QFETCH(QString, form);
    checkControl(Forms::instance().Load(form));
}

void WindowAccessibilityTest::locatronControls_data()
{
    CONTROL_COLUMNS();
    addRow("homeEdit", QAccessible::EditableText, "Home locator", true);
    addRow("targetEdit", QAccessible::EditableText, "Target locator", true);
    addRow("mapView", QAccessible::Client, "World map", false);
}

void WindowAccessibilityTest::locatronControls()
{
    LocatronWindow locatron;
    locatron.show();
    checkControl(&locatron);
}

void WindowAccessibilityTest::noControlSitsInsideAWindowWithinTheWindow()
{
    QList<QWidget *> windows {main_, open<LogBookWindow>(LogBookWindow::Name),
        open<BeaconMonitor>(BeaconMonitor::Name), Forms::instance().Load(formNames::Credits),
        Forms::instance().Load(formNames::TexasMap), Forms::instance().Load(formNames::UsGridMap)};
    for (QWidget *window : windows) {
        QList<QAccessibleInterface *> pending {accessibleOf(window)};
        int seen = 0;
        while (!pending.isEmpty()) {
            QAccessibleInterface *iface = pending.takeFirst();
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface *child = iface->child(i);
                QVERIFY(child);
                // Qt's border is AT-SPI's frame: the role of a top-level window.
                QVERIFY2(child->role() != QAccessible::Window && child->role() != QAccessible::Border,
                    qPrintable(window->objectName() + QLatin1Char('/') + child->text(QAccessible::Name)));
                pending << child;
                ++seen;
            }
        }
        QVERIFY(seen > 0);
    }
}

void WindowAccessibilityTest::tabVisitsOnlyControlsOnScreenInReadingOrder()
{
    const QStringList leftColumn {"Label2", "Command8", "txtLocalTime", "Label4", "Image3", "check1",
        "txtUTCTime", "Text1", "Command11", "Label10", "Command3", "Command9", "Label8", "Command10",
        "Command12", "Command13"};
    QCOMPARE(tabChain(main_), leftColumn);

    QTest::keyClick(control<ClickableLabel>(main_, "Image3"), Qt::Key_Space);
    QVERIFY(main_->width() > 400);
    const QStringList panel {
        "Combo1", "List1", "preciseCheckBox", "checkButton", "Command6", "Command5", "Label7"};
    QCOMPARE(tabChain(main_), leftColumn + panel);
    for (const QString &name : tabChain(main_))
        QVERIFY2(onScreen(main_, control<QWidget>(main_, qPrintable(name))), qPrintable(name));

    // Closed again from the keyboard: the focus goes back to the icon, not to a hidden control.
    control<QPushButton>(main_, "Command6")->setFocus();
    QTest::keyClick(control<QPushButton>(main_, "Command6"), Qt::Key_Space);
    QCOMPARE(tabChain(main_), leftColumn);
    QCOMPARE(main_->focusWidget(), control<ClickableLabel>(main_, "Image3"));

    const QStringList logBook {
        "cboName", "txtIcNo", "txtAddress", "txtTel", "Text1", "cmdNew", "cmdSave", "cmdDelete"};
    QCOMPARE(tabChain(open<LogBookWindow>(LogBookWindow::Name)), logBook);
    QCOMPARE(tabChain(open<BeaconMonitor>(BeaconMonitor::Name)),
        (QStringList {"Command3", "listenCheck", "followBox", "rigButton", "Label9", "audioButton",
            "propagationButton", "Command2", "Command4", "Command5",
            "Command6", "Command7", "announceCheck"}));
    QCOMPARE(tabChain(Forms::instance().Load(formNames::Credits)), QStringList {"Command1"});
}

void WindowAccessibilityTest::actionsLeaveTheFocusOnTheControlThatActed()
{
    // At start no control has the focus: the window holds it.
    QCOMPARE(main_->focusWidget(), main_);
    activate(main_);
    auto *callSign = control<QLineEdit>(main_, "Text1");
    callSign->setFocus();
    control<QPushButton>(main_, "Command5")->click();
    QCOMPARE(main_->focusWidget(), callSign);

    // The daily sync starts in the background while the operator types: the focus stays put.
    control<QComboBox>(main_, "Combo1")->setEditText(QStringLiteral("127.0.0.1:1"));
    auto *daily = main_->findChild<AutoSync *>();
    QVERIFY(daily);
    QVERIFY(QMetaObject::invokeMethod(daily, "due", Qt::DirectConnection));
    QVERIFY(syncSession().busy() || !syncSession().lines().isEmpty());
    QCOMPARE(main_->focusWidget(), callSign);
    QTest::keyClicks(callSign, QStringLiteral("/P"));
    QCOMPARE(callSign->text(), QStringLiteral("N0CALL/P"));

    // The clock icon opens the panel with the focus on its first control.
    auto *icon = control<ClickableLabel>(main_, "Image3");
    icon->setFocus();
    QTest::keyClick(icon, Qt::Key_Space);
    QVERIFY(control<QComboBox>(main_, "Combo1")->hasFocus());
    QCOMPARE(announcements.last(), QStringLiteral("synchronization panel open"));

    auto *monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    QCOMPARE(monitor->focusWidget(), monitor);
    activate(monitor);
    for (const char *name : {"Command2", "Command3"}) {
        auto *button = control<QPushButton>(monitor, name);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(monitor->focusWidget(), button);
    }

    auto *credits = open<CreditsWindow>(CreditsWindow::Name);
    QCOMPARE(credits->focusWidget(), credits);
}

void WindowAccessibilityTest::linksAndTheClockIconWorkFromTheKeyboard_data()
{
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("call");
    QTest::newRow("DX spots, Enter") << "Label2" << int(Qt::Key_Return) << "open http://";
    QTest::newRow("forecast, Space") << "Label4" << int(Qt::Key_Space) << "open http://";
    QTest::newRow("classifieds, keypad Enter") << "Label8" << int(Qt::Key_Enter) << "open http://";
    QTest::newRow("e-mail, Enter") << "Label7" << int(Qt::Key_Return) << "open mailto:";
}

void WindowAccessibilityTest::linksAndTheClockIconWorkFromTheKeyboard()
{
    QFETCH(QString, linkName);
    QFETCH(int, key);
    QFETCH(QString, call);

    // The clock icon opens the panel, where the e-mail link lies.
    QTest::keyClick(control<ClickableLabel>(main_, "Image3"), Qt::Key_Return);
    QVERIFY(control<QPushButton>(main_, "Command5")->focusPolicy() & Qt::TabFocus);
    auto *link = control<ClickableLabel>(main_, qPrintable(linkName));
    QVERIFY(link);
    QTest::keyClick(link, static_cast<Qt::Key>(key));
    const QStringList &calls = env_->host().calls;
    QVERIFY2(std::any_of(calls.begin(), calls.end(), [&](const QString &c) { return c.startsWith(call); }),
        qPrintable(calls.join(QLatin1Char(';'))));

    // The screen reader's press action does the same.
    env_->host().calls.clear();
    accessibleOf(link)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(calls.contains(QStringLiteral("minimise")));
}

void WindowAccessibilityTest::searchEngineIsChosenFromTheKeyboard()
{
    QCOMPARE(control<ClickableLabel>(main_, "Label10")->text(), QStringLiteral("QRZ"));
    QTest::keyClick(control<ClickableLabel>(main_, "Label10"), Qt::Key_Space);
    QCOMPARE(control<ClickableLabel>(main_, "Label10")->text(), QStringLiteral("HamCall"));
    // The name says the engine chosen; a screen reader speaks the new name of the focused control.
    QCOMPARE(accessibleOf(control<ClickableLabel>(main_, "Label10"))->text(QAccessible::Name),
        QStringLiteral("Search engine: HamCall"));
    QTest::keyClick(control<ClickableLabel>(main_, "Label10"), Qt::Key_Return);
    QCOMPARE(control<ClickableLabel>(main_, "Label10")->text(), QStringLiteral("QRZ"));
}

void WindowAccessibilityTest::linksShowAFocusMarkAndNothingElseChanges()
{
    ClickableLabel *link = control<ClickableLabel>(main_, "Label2");
    const QImage plain = link->grab().toImage();
    // A click by mouse leaves the focus where it was, as before.
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(!link->hasFocus());
    main_->activateWindow();
    link->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(link->hasFocus());
    const QImage focused = link->grab().toImage();
    QVERIFY(focused != plain);
    // The mark is a dotted rectangle on the label's edge; the caption inside stays as it was drawn.
    const QRect inside = plain.rect().adjusted(1, 1, -1, -1);
    QCOMPARE(focused.copy(inside), plain.copy(inside));
}

void WindowAccessibilityTest::enterPressesTheFocusedButton()
{
    control<QPushButton>(main_, "Command8")->setFocus();
    QTest::keyClick(control<QPushButton>(main_, "Command8"), Qt::Key_Return);
    QVERIFY(Forms::instance().isLoaded(formNames::Credits));

    auto *credits = open<CreditsWindow>(CreditsWindow::Name);
    control<QPushButton>(credits, "Command1")->setFocus();
    QTest::keyClick(control<QPushButton>(credits, "Command1"), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!Forms::instance().isLoaded(formNames::Credits));

    // Enter in a text box is not a button press, but for the add box, where it adds.
    auto *logBook = open<LogBookWindow>(LogBookWindow::Name);
    control<QLineEdit>(logBook, "Text1")->setText(QStringLiteral("W1AW"));
    control<QLineEdit>(logBook, "txtAddress")->setFocus();
    QTest::keyClick(control<QLineEdit>(logBook, "txtAddress"), Qt::Key_Return);
    QCOMPARE(control<QComboBox>(logBook, "cboName")->count(), 0);
    control<QLineEdit>(logBook, "Text1")->setFocus();
    QTest::keyClick(control<QLineEdit>(logBook, "Text1"), Qt::Key_Return);
    QCOMPARE(control<QComboBox>(logBook, "cboName")->count(), 1);
    control<QPushButton>(logBook, "cmdNew")->setFocus();
    QTest::keyClick(control<QPushButton>(logBook, "cmdNew"), Qt::Key_Return);
    QCOMPARE(control<QComboBox>(logBook, "cboName")->count(), 2);
}

void WindowAccessibilityTest::escapeClosesTheSecondaryWindows_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("credits") << formNames::Credits;
    QTest::newRow("monitor") << formNames::BeaconMonitor;
    QTest::newRow("log book") << formNames::LogBook;
    QTest::newRow("Texas map") << formNames::TexasMap;
    QTest::newRow("US map") << formNames::UsGridMap;
}

void WindowAccessibilityTest::escapeClosesTheSecondaryWindows()
{
    QFETCH(QString, form);
    FormWindow *window = Forms::instance().Load(form);
    QVERIFY(window);
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!Forms::instance().isLoaded(form));

    // The main window stays: closing it would end the program.
    QTest::keyClick(main_, Qt::Key_Escape);
    QVERIFY(Forms::instance().isLoaded(formNames::Main));
}

void WindowAccessibilityTest::closingAWindowReturnsTheFocusToItsOpener_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("form");
    QTest::newRow("?") << "Command8" << formNames::Credits;
    QTest::newRow("Log Book") << "Command11" << formNames::LogBook;
    QTest::newRow("monitor") << "Command9" << formNames::BeaconMonitor;
    QTest::newRow("T") << "Command12" << formNames::TexasMap;
    QTest::newRow("G") << "Command13" << formNames::UsGridMap;
}

void WindowAccessibilityTest::closingAWindowReturnsTheFocusToItsOpener()
{
    QFETCH(QString, opener);
    QFETCH(QString, form);
    auto *button = main_->findChild<QPushButton *>(opener);
    QVERIFY(button);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    FormWindow *window = Forms::instance().existing(form);
    QVERIFY(window && Forms::instance().isLoaded(form));
    // The button that acted keeps the focus while the other window is open.
    QCOMPARE(main_->focusWidget(), button);

    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!Forms::instance().isLoaded(form));
    QCOMPARE(main_->focusWidget(), button);
}

void WindowAccessibilityTest::monitorTellsTheBeaconOnTheAirOncePerSlot_data()
{
    QTest::addColumn<QByteArray>("schedule");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondLocation");
    QTest::newRow("United Nations, then Australia")
        << QByteArray("0:00:00 4U1UN\r\n0:00:10 VK6RBP\r\n") << "On the air: 4U1UN, United Nations"
        << "On the air: VK6RBP, Australia"
        << "Location: Australia";
    // The Russian beacon's label reads RR90; the beacon on the air is RR9O, and that is what is told.
    QTest::newRow("Russia by its call sign")
        << QByteArray("0:00:00 VE8AT\r\n0:00:10 RR9O\r\n") << "On the air: VE8AT, Canada"
        << "On the air: RR9O, Russia"
        << "Location: Russia";
}

void WindowAccessibilityTest::monitorTellsTheBeaconOnTheAirOncePerSlot()
{
    QFETCH(QByteArray, schedule);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, secondLocation);
    writeSchedule(QStringLiteral("14.100.txt"), schedule);
    auto *monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    activate(monitor);
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    const QDate day(2004, 7, 16);
    for (const QTime &time : {QTime(8, 0, 0), QTime(8, 0, 0, 500), QTime(8, 0, 1), QTime(8, 0, 9, 500)})
        monitor_driver::tickAt(monitor, env_->clock(), QDateTime(day, time));
    QCOMPARE(announcements, QStringList {first});

    monitor_driver::tickAt(monitor, env_->clock(), QDateTime(day, QTime(8, 0, 10)));
    monitor_driver::tickAt(monitor, env_->clock(), QDateTime(day, QTime(8, 0, 10, 500)));
    // The visible text stays as it is; the name says which beacon it is.
    QCOMPARE(control<QLabel>(monitor, "Label6")->text(), secondLocation);
    QAccessibleInterface *onAir = accessibleOf(control<QLabel>(monitor, "Label6"));
    QCOMPARE(onAir->role(), QAccessible::StaticText);
    QCOMPARE(onAir->text(QAccessible::Name), second);
    QCOMPARE(announcements, (QStringList {first, second}));
}

void WindowAccessibilityTest::monitorTellsNothingWhileAnotherWindowIsInUseOrWhenTurnedOff()
{
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:00 4U1UN\r\n0:00:10 VK6RBP\r\n0:00:20 RR9O\r\n");
    auto *monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    QTest::mouseClick(control<QPushButton>(monitor, "Command2"), Qt::LeftButton);
    const QDate day(2004, 7, 16);
    // The operator works in the main window: the monitor keeps marking, and says nothing.
    activate(main_);
    monitor_driver::tickAt(monitor, env_->clock(), QDateTime(day, QTime(8, 0, 0)));
    QCOMPARE(control<QLabel>(monitor, "Label6")->text(), QStringLiteral("Location: United Nations"));
    QVERIFY(announcements.isEmpty());

    // Back in the monitor with the announcements turned off (Alt+A), and that is remembered.
    activate(monitor);
    auto *announce = control<QCheckBox>(monitor, "announceCheck");
    QVERIFY(announce->isChecked());
    QTest::keyClick(monitor, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(!announce->isChecked());
    monitor_driver::tickAt(monitor, env_->clock(), QDateTime(day, QTime(8, 0, 10)));
    QVERIFY(announcements.isEmpty());
    QTest::keyClick(monitor, Qt::Key_Escape);
    monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    QVERIFY(!control<QCheckBox>(monitor, "announceCheck")->isChecked());
    control<QCheckBox>(monitor, "announceCheck")->setChecked(true);
}

void WindowAccessibilityTest::followListMovesByArrowKeysAndFollowsOnEnter()
{
    auto *monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    activate(monitor);
    auto *follow = control<QComboBox>(monitor, "followBox");
    follow->setFocus();
    QAccessibleInterface *box = accessibleOf(follow);
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("Follow..."));
    QVERIFY(box->textInterface());
    // Down moves the choice and the box says it; nothing is followed yet.
    QTest::keyClick(follow, Qt::Key_Down);
    QCOMPARE(follow->currentText(), QStringLiteral("4U1UN"));
    QCOMPARE(box->textInterface()->text(0, -1), QStringLiteral("4U1UN"));
    QCOMPARE(monitor->rig()->followed(), -1);
    QTest::keyClick(follow, Qt::Key_Down);
    QCOMPARE(monitor->rig()->followed(), -1);
    // Enter follows the beacon chosen, and the rig's line says so once.
    QTest::keyClick(follow, Qt::Key_Return);
    QCOMPARE(monitor->rig()->followed(), 1);
    QCOMPARE(announcements, QStringList {QStringLiteral("following VE8AT")});
    QCOMPARE(accessibleOf(control<QLabel>(monitor, "rigStatusLabel"))->text(QAccessible::Name),
        QStringLiteral("following VE8AT"));
}

void WindowAccessibilityTest::rigSettingsErrorLabelsItsFieldAndTakesTheFocus()
{
    auto *monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    activate(monitor);
    monitor->rig()->openSettings();
    auto *dialog = monitor->findChild<QDialog *>(QStringLiteral("rigSettingsDialog"));
    QVERIFY(dialog);
    activate(dialog);
    QCOMPARE(accessibleOf(dialog)->role(), QAccessible::Dialog);
    auto *model = control<QComboBox>(dialog, "modelBox");
    model->setCurrentIndex(model->findData(2)); // rigctld over the network
    QVERIFY(accessibleOf(model)->text(QAccessible::Value).contains(QStringLiteral("NET rigctl")));
    auto *port = control<QLineEdit>(dialog, "portEdit");
    port->setText(QStringLiteral("localhost"));
    control<QCheckBox>(dialog, "enabledCheck")->setChecked(true);
    control<QCheckBox>(dialog, "enabledCheck")->setFocus();

    // OK from elsewhere: the focus goes to the port, which is labelled by the message.
    dialog->accept();
    QVERIFY(port->hasFocus());
    const QString message = control<QLabel>(dialog, "problemLabel")->text();
    QVERIFY(message.startsWith(QStringLiteral("Enter rigctld's address as host:port")));
    const auto labels = accessibleOf(port)->relations(QAccessible::Label);
    QVERIFY(std::any_of(labels.begin(), labels.end(),
        [&](const auto &label) { return label.first->text(QAccessible::Name) == message; }));
    QVERIFY(announcements.isEmpty());
    // Enter again in the port: it keeps the focus, and the message is told once.
    QTest::keyClick(port, Qt::Key_Return);
    QCOMPARE(announcements, QStringList {message});
    dialog->reject();
}

void WindowAccessibilityTest::clockBoxStaysStillWhileFocused()
{
    activate(main_);
    fire(main_, "Timer1");
    auto *utc = control<ClockBox>(main_, "txtUTCTime");
    const QString before = utc->text();
    env_->clock().advance(5000);
    // The focus arrives: the box is current at once.
    utc->setFocus(Qt::TabFocusReason);
    const QString atFocus = utc->text();
    QVERIFY(atFocus != before);
    QCOMPARE(atFocus, clockTexts(env_->clock().now(), clockFormat(regionalLocale())).utc);
    // While it has the focus its text stays; the caption goes on.
    QSignalSpy changes(utc, &ClockBox::textChanged);
    for (int second = 0; second < 5; ++second) {
        env_->clock().advance(1000);
        fire(main_, "Timer1");
    }
    QVERIFY(changes.isEmpty());
    QCOMPARE(main_->windowTitle(), clockTexts(env_->clock().now(), clockFormat(regionalLocale())).caption);
    // Leaving, it catches up.
    control<QLineEdit>(main_, "Text1")->setFocus(Qt::TabFocusReason);
    QCOMPARE(utc->text(), clockTexts(env_->clock().now(), clockFormat(regionalLocale())).utc);
}

void WindowAccessibilityTest::monitorChecksTheChosenBandAndHidesItsSchedule()
{
    writeSchedule(QStringLiteral("14.100.txt"), "0:00:00 4U1UN\r\n");
    writeSchedule(QStringLiteral("18.110.txt"), "0:00:00 YV5B\r\n");
    auto *monitor = open<BeaconMonitor>(BeaconMonitor::Name);
    const QList<QPushButton *> buttons {control<QPushButton>(monitor, "Command2"),
        control<QPushButton>(monitor, "Command4"), control<QPushButton>(monitor, "Command5"),
        control<QPushButton>(monitor, "Command6"), control<QPushButton>(monitor, "Command7")};
    for (QPushButton *button : buttons) {
        QVERIFY(accessibleOf(button)->state().checkable);
        QVERIFY(!accessibleOf(button)->state().checked);
    }
    accessibleOf(control<QPushButton>(monitor, "Command4"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    for (qsizetype b = 0; b < buttons.size(); ++b)
        QCOMPARE(bool(accessibleOf(buttons.at(b))->state().checked), b == 1);

    // The schedule list carries data and is never on screen: nothing of it is exposed as showing.
    QCOMPARE(control<QListWidget>(monitor, "List1")->count(), 1);
    QAccessibleInterface *list = accessibleOf(control<QListWidget>(monitor, "List1"));
    QVERIFY(list->state().invisible);
    QCOMPARE(list->childCount(), 0);
}

void WindowAccessibilityTest::logBookTellsAddSaveAndDelete()
{
    auto *logBook = open<LogBookWindow>(LogBookWindow::Name);
    activate(logBook);
    control<QLineEdit>(logBook, "Text1")->setText(QStringLiteral("W1AW"));
    QTest::mouseClick(control<QPushButton>(logBook, "cmdNew"), Qt::LeftButton);
    control<QLineEdit>(logBook, "txtIcNo")->setText(QStringLiteral("Hiram"));
    QTest::mouseClick(control<QPushButton>(logBook, "cmdSave"), Qt::LeftButton);
    env_->host().operatorSays = true;
    QTest::mouseClick(control<QPushButton>(logBook, "cmdDelete"), Qt::LeftButton);
    QCOMPARE(announcements,
        (QStringList {
            QStringLiteral("W1AW added"), QStringLiteral("W1AW saved"), QStringLiteral("W1AW deleted")}));
}

void WindowAccessibilityTest::syncOutcomeIsToldOncePerExchange()
{
    activate(main_);
    SyncSession &session = syncSession();
    session.clearLog();
    session.addLine(QStringLiteral("target: time.example"));
    session.addLine(QStringLiteral("   error received: Connection refused"));
    session.addLine(QStringLiteral("   error received: 10061"));
    session.addLine(QStringLiteral("sockets closed"));
    QCOMPARE(
        announcements, QStringList {QStringLiteral("clock not set: error received: Connection refused")});

    session.clearLog();
    session.addLine(QStringLiteral("      calling SetSystemTime"));
    session.addLine(SyncSession::SuccessLine);
    QCOMPARE(announcements.last(), QStringLiteral("clock set"));
    QCOMPARE(announcements.size(), 2);

    // A check takes seconds: its start is told at once (against a port where nothing answers).
    control<QComboBox>(main_, "Combo1")->setEditText(QStringLiteral("127.0.0.1:1"));
    control<QPushButton>(main_, "checkButton")->click();
    QCOMPARE(announcements.last(), QStringLiteral("checking the clock…"));
    session.stop();
}

QTEST_MAIN(WindowAccessibilityTest)
#include "windowaccessibilitytest.moc"
