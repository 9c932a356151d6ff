#pragma once

#include "accessibility.h"
#include "auto_sync.h"
#include "clock_display.h"
#include "forms.h"
#include "step_limit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class WallClockTimer;
class ClickableLabel;
class ClockBox;

// The start-up window and hub: the clock, the sync panel, the call-sign search, the links and the
// buttons that open every other window. Closing it ends the program.
class MainWindow : public FormWindow
{
    Q_OBJECT
public:
    static inline const QString &Name = formNames::Main;

    MainWindow();

    void Form_Load() override;
    void Form_QueryUnload() override;

    // Closes every window, the main window last, as "Exit" does.
    void CloseAll();

    // The daily automatic sync.
    [[nodiscard]] AutoSync &autoSync() { return *autoSync_; }

    // The sync panel is built when it first opens; until then the window carries only what is on
    // screen, and a sync or check uses the server the panel would show. Builds it, hidden, if it is
    // not built yet.
    Q_INVOKABLE void buildDeferredControls();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The clock's tick.
    void Timer1_Timer();

    // Click handlers.
    void Command5_Click();
    void Image3_Click();
    void check1_Click();
    void Command6_Click();
    void Command8_Click();
    void Command9_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Command3_Click();
    void Label10_Click();
    void Label2_Click();
    void Label4_Click();
    void Label7_Click();
    void Label8_Click();
    void Command10_Click();
    // Minimises the window and hands the address to the desktop, for a search or a link.
    void handToDesktop(const QString &address, QWidget *control);
    // Restores the window, brings it to the front and gives the focus back to the control that acted.
    void comeBack(QWidget *control);
    void preciseCheckBoxClicked();

    // The controls, named as in the design.
    QLabel *Label1_0 = nullptr;
    QLabel *Label1_1 = nullptr;
    ClickableLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    ClickableLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    ClickableLabel *Label7 = nullptr;
    ClickableLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    ClickableLabel *Label10 = nullptr;
    ClickableLabel *Image3 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    ClockBox *txtLocalTime = nullptr;
    ClockBox *txtUTCTime = nullptr;
    QLineEdit *Text1 = nullptr;
    QCheckBox *check1 = nullptr;
    QCheckBox *preciseCheckBox = nullptr;
    QPushButton *checkButton = nullptr; // measures without setting, beside "Precise (NTP)"
    QComboBox *Combo1 = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command8 = nullptr;
    QPushButton *Command9 = nullptr;
    QPushButton *Command10 = nullptr;
    QPushButton *Command11 = nullptr;
    QPushButton *Command12 = nullptr;
    QPushButton *Command13 = nullptr;
    WallClockTimer *Timer1 = nullptr;

    void buildBackground();
    void buildClockArea();
    void buildToolsArea();
    void buildSyncPanel();
    void measureSyncPanelFonts();
    // The panel's controls filled from the session and the settings, and wired.
    void prepareSyncPanel();
    void buildHiddenControls();
    void setOuterWidth(int twipsWidth);
    void synchronise(SyncTrigger trigger);
    // Hands the server box's text to the session and the settings, when it differs from the server
    // in use.
    void takeServer();
    // Measures the clock against the server shown, without setting it.
    void checkClock();
    FormWindow *openForm(const QString &name, QWidget *opener);

    // Names, Tab order and spoken feedback (main_window_accessibility.cpp).
    void describeControls();
    void describeSyncPanel();
    [[nodiscard]] QList<QWidget *> syncPanelControls() const;
    void setSyncPanelReachable(bool reachable);
    [[nodiscard]] bool syncPanelBuilt() const { return Combo1 != nullptr; }
    void nameSearchEngine();
    // One outcome per exchange: the clock set, a check's result, or the first line that says why
    // the exchange failed.
    accessibility::OnceTeller syncOutcome_ {this};

    const ClockFormat clockFormat_;
    AutoSync *autoSync_ = nullptr;
    // The check box's tooltip, with when the next automatic sync is due.
    void showWhenAutoSyncIsDue();
};

// The global instance of the main window.
MainWindow *Form1();
// Registers the main window with the window registry.
void defineMainWindow();
// Registers and loads the main window, as the program does at start.
MainWindow *loadMainWindow();
