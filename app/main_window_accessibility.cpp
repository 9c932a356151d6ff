// What a screen reader and the keyboard need of the main window: names, the Tab chain in reading
// order, the sync panel out of reach while it is closed, and the outcome of a sync told aloud.
#include "main_window.h"

#include "accessibility.h"
#include "clickable_label.h"
#include "sync_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

void MainWindow::describeControls()
{
    using accessibility::describe;
    describe(txtLocalTime, QStringLiteral("Local time"));
    describe(txtUTCTime, QStringLiteral("UTC time"));
    describe(check1, QStringLiteral("Automatic daily sync"));
    describe(Text1, QStringLiteral("Call sign to look up"));
    describe(Label10, QStringLiteral("Search engine"),
        QStringLiteral("Enter or Space chooses the next search engine"));
    Label10->setKind(ClickableLabel::Kind::Button);
    describe(Command8, QStringLiteral("About Sparvane"));
    describe(Command12, QStringLiteral("Texas map"));
    describe(Command13, QStringLiteral("US grid-square map"));
    describe(Label8, QStringLiteral("QTH Ham Classifieds"), Label8->text());
    describe(Image3, QStringLiteral("Open the synchronization panel"),
        QStringLiteral("Clock icon: Synchronize Time"));
    Image3->setKind(ClickableLabel::Kind::Button);
    describe(Combo1, QStringLiteral("Time server"));
    describe(List1, QStringLiteral("Synchronization log"));
    describe(Command6, QStringLiteral("Close the synchronization panel"));
    // Decoration and the controls nobody sees.
    for (QWidget *hidden : QList<QWidget *> {Image1, Image2, Command1, Command2, Command4})
        accessibility::conceal(hidden);

    // Reading order: the left column from top to bottom, then the sync panel.
    const QList<QWidget *> tabOrder {Label2, Command8, txtLocalTime, Label4, Image3, check1, txtUTCTime,
        Text1, Command11, Label10, Command3, Command9, Label8, Command10, Command12, Command13, Combo1, List1,
        preciseCheckBox, checkButton, Command6, Command5, Label7};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
}

QList<QWidget *> MainWindow::syncPanelControls() const
{
    return {Combo1, List1, preciseCheckBox, checkButton, Command6, Command5, Label9, Label7};
}

void MainWindow::setSyncPanelReachable(bool reachable)
{
    const bool focusInPanel = !reachable && Command6->hasFocus();
    // While the window is narrow the panel lies outside it: hidden, its controls are neither Tab stops
    // nor read as if they were on screen, and not a pixel changes.
    for (QWidget *control : syncPanelControls())
        control->setVisible(reachable);
    // Closing the panel from the keyboard leaves the focus on the icon that opens it again.
    if (focusInPanel)
        Image3->setFocus(Qt::OtherFocusReason);
}

void MainWindow::tellSyncOutcome(const QString &line)
{
    // One outcome per exchange: the success line, a check's result, or the first line that says why
    // the exchange failed. A refused reply along the way ("the server is not synchronised") is none.
    if (syncOutcomeTold_)
        return;
    if (syncLog::outcomeOf(line) == syncLog::Outcome::None)
        return;
    syncOutcomeTold_ = true;
    accessibility::announce(this, line.trimmed());
}
