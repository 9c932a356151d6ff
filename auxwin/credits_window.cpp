#include "credits_window.h"

#include "accessibility.h"
#include "control_builders.h"
#include "design_fonts.h"
#include "screen_placement.h"
#include "twips.h"

#include <QLabel>
#include <QPushButton>

namespace {
QFont msSansSerifBold()
{
    return designFont(QStringLiteral("MS Sans Serif"), 8.25, true);
}
} // namespace

QString creditsText()
{
    return QStringLiteral("Sparvane UTC Clock\nwritten by the\nSparvane developers");
}

CreditsWindow::CreditsWindow()
    : FormWindow(Name)
{
    setWindowTitle(QStringLiteral("UTC Time"));
    // The box has no title bar; a screen reader names it for what it is and, as a dialog, reads its
    // text when it opens.
    accessibility::markAsDialog(this);
    accessibility::describe(this, QStringLiteral("About Sparvane"),
        QString(creditsText()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    setClosesOnEscape(true);
    // No title bar or border, and no taskbar button of its own.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(twips(2655), twips(1215));
    // Only the window's own back colour: the button keeps the system face.
    fillBackground(this, QColor(0xC0, 0xC0, 0x00));

    Image1
        = makePicture(this, "Image1", twipsRect(-15, 0, 2670, 1215), QStringLiteral(":/pictures/tile.png"));
    Label2 = makeLabel(this, "Label2", QString(), twipsRect(105, 75, 2445, 720), colours::Black, font());
    Label1 = makeLabel(this, "Label1", creditsText(), twipsRect(165, 135, 2325, 630),
        QColor(0xFF, 0xFF, 0x80), msSansSerifBold());
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command1 = placeChild<QPushButton>(this, "Command1", twipsRect(105, 840, 2445, 315));
    Command1->setText(QStringLiteral("Return to program"));
    Command1->setFont(msSansSerifBold());
    Command1->setAutoDefault(false);
    // The focus sink lies below the window's area, so it is never seen.
    Command2 = placeChild<QPushButton>(this, "Command2", twipsRect(2220, 2430, 390, 195));
    Command2->setText(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    accessibility::conceal(Image1);
    accessibility::conceal(Command2);

    connect(Command1, &QPushButton::clicked, this, &CreditsWindow::Command1_Click);
}

void CreditsWindow::Form_Load()
{
    show();
    centreOnScreen(this);
    accessibility::parkFocus(this);
}

void CreditsWindow::Command1_Click()
{
    Unload();
}
