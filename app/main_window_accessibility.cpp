// What a screen reader and the keyboard need of the main window: names, the Tab chain in reading
// order, the sync panel out of reach while it is closed, and the outcome of a sync told aloud.
#include "main_window.h"

#include "accessibility.h"
#include "clickable_label.h"
#include "clock_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

void chainTabOrder(const QList<QWidget *> &controls)
{
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

} // namespace

void MainWindow::describeControls()
{
    using accessibility::describe;
    // The window is the program: its title shows the UTC time and changes every second, which a
    // screen reader would speak each time; the name stays.
    describe(this, QStringLiteral("Sparvane"), QStringLiteral("UTC clock; the title shows the UTC time"));
    // Each spoken name starts with the text on screen; what the control does is its description.
    describe(txtLocalTime, QStringLiteral("Local Time"));
    describe(txtUTCTime, QStringLiteral("UTC Time"));
    describe(check1, Label6->text(), QStringLiteral("Synchronize the clock automatically every 24 hours"));
    describe(Text1, QStringLiteral("Call Sign Search"), QStringLiteral("Call sign to look up"));
    Label10->setKind(ClickableLabel::Kind::Button);
    nameSearchEngine();
    describe(Command8, QStringLiteral("About Sparvane"), QStringLiteral("?"));
    describe(Command12, QStringLiteral("T, Texas Map"));
    describe(Command13, QStringLiteral("G, US Grid Square Map"));
    describe(Label8, QStringLiteral("QTH Ham Classifieds"), Label8->text());
    describe(Image3, QStringLiteral("Open the synchronization panel"),
        QStringLiteral("Clock icon: Synchronize Time"));
    Image3->setKind(ClickableLabel::Kind::Button);
    // The labels beside the boxes say what the boxes hold.
    Label1_0->setBuddy(txtLocalTime);
    Label1_1->setBuddy(txtUTCTime);
    Label3->setBuddy(Text1);
    Label6->setBuddy(check1);
    // Decoration and the controls nobody sees.
    for (QWidget *hidden : QList<QWidget *> {Image1, Command1, Command2, Command4})
        accessibility::conceal(hidden);

    // Reading order: the left column from top to bottom, then the sync panel once it is built.
    chainTabOrder({Label2, Command8, txtLocalTime, Label4, Image3, check1, txtUTCTime, Text1, Command11, Label10,
        Command3, Command9, Label8, Command10, Command12, Command13});
}

void MainWindow::describeSyncPanel()
{
    using accessibility::describe;
    describe(Label7, QStringLiteral("Write to the author"), Label7->text());
    describe(Combo1, QStringLiteral("Time server"));
    describe(List1, QStringLiteral("Synchronization log"));
    describe(Command6, QStringLiteral("Back"), QStringLiteral("Close the synchronization panel"));
    accessibility::conceal(Image2);
    chainTabOrder({Command13, Combo1, List1, preciseCheckBox, checkButton, Command6, Command5, Label7});
}

QList<QWidget *> MainWindow::syncPanelControls() const
{
    return {Combo1, List1, preciseCheckBox, checkButton, Command6, Command5, Label9, Label7};
}

void MainWindow::setSyncPanelReachable(bool reachable)
{
    if (!syncPanelBuilt())
        return;
    const bool focusInPanel = !reachable && Command6->hasFocus();
    // While the window is narrow the panel lies outside it: hidden, its controls are neither Tab stops
    // nor read as if they were on screen, and not a pixel changes.
    for (QWidget *control : syncPanelControls())
        control->setVisible(reachable);
    // Closing the panel from the keyboard leaves the focus on the icon that opens it again.
    if (focusInPanel)
        Image3->setFocus(Qt::OtherFocusReason);
}

void MainWindow::nameSearchEngine()
{
    // The engine on screen is the one a search uses: the name says it, and changes with it.
    accessibility::describe(Label10, QStringLiteral("Search engine: %1").arg(Label10->text()),
        QStringLiteral("Enter or Space chooses the next search engine"));
}
