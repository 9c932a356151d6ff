/*
 * Builds the fixed-size window and keeps it in step with the two fields. Each edit reads its field
 * through readField, which fills the info label beside it and stores the place in home_ or
 * target_; showPath then redraws the map and both path lines from those. Enter makes tellResult
 * announce an error or the path, using the labels and the "inError" property readField sets. Home
 * is stored when its field finishes editing or the window closes, and only if it reads.
 */
#include "locatron_window.h"

#include "accessibility.h"
#include "control_builders.h"
#include "design_fonts.h"
#include "picture_loading.h"
#include "place_texts.h"
#include "stored_home.h"
#include "world_map_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// The window's own layout, in pixels: the map on top, the two places and the path below it.
constexpr int ClientWidth = 570;
constexpr int ClientHeight = 500;
constexpr int Margin = 15;
constexpr int MapBottom = 12 + 349;

const QColor &WindowGrey = colours::DarkGrey;
const QColor &Heading = colours::LightGrey;
const QColor &Info = colours::PaleYellow;
// A light red for an info label whose field does not read.
const QColor Problem(0xFF, 0xA0, 0xA0);
const QColor &PathText = colours::Cyan;

const QString HomePrompt = QStringLiteral("Your locator (FN31pr) or position (41.714 -72.727)");
const QString TargetPrompt = QStringLiteral("The other station's locator or position");

// Each field takes at most 64 characters, which caps what parsePlace and errorText are given.
QLineEdit *makeField(QWidget *parent, const char *name, QRect at)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(at);
    field->setFont(tahoma(9.75, true));
    field->setMaxLength(64);
    setColours(field, Qt::black, Qt::white);
    return field;
}

} // namespace

LocatronWindow::LocatronWindow(QWidget *parent)
    : QWidget(parent)
{
    accessibility::install();
    setObjectName(QStringLiteral("Locatron"));
    setWindowTitle(QStringLiteral("Locatron"));
    setWindowIcon(programIcon());
    setWindowFlags(FixedWindowFlags);
    setAutoFillBackground(true);
    setColours(this, Heading, WindowGrey);
    setFixedSize(ClientWidth, ClientHeight);

    // The tiled picture is created first and covers the whole window, so the widgets created after
    // it sit on top of it.
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, ClientWidth, ClientHeight);
    Image2->setPixmap(picture(QStringLiteral(":/pictures/tile.png")));
    Image2->setScaledContents(true);

    mapView = new WorldMapView(this);
    mapView->setObjectName(QStringLiteral("mapView"));
    mapView->move(Margin, 12);

    // The info column starts 12 px right of the fields (80 + 150 + 12 = 242) and runs to the right
    // margin: 570 − 15 − 242 = 313 px wide.
    const int fieldLeft = 80, fieldWidth = 150, infoLeft = 242, infoWidth = ClientWidth - Margin - 242;
    int top = MapBottom + 12;
    homeLabel = makeLabel(this, "homeLabel", QStringLiteral("Home"), QRect(Margin, top, 60, 24),
        WorldMapView::HomeColour, tahoma(9, true));
    homeEdit = makeField(this, "homeEdit", QRect(fieldLeft, top, fieldWidth, 24));
    // The info label starts 4 px above its field and is 34 px tall, so two wrapped lines stay
    // centred on the 24-px field.
    homeInfoLabel = makeLabel(
        this, "homeInfoLabel", QString(), QRect(infoLeft, top - 4, infoWidth, 34), Info, tahoma(8.25, false));
    top += 40;
    targetLabel = makeLabel(this, "targetLabel", QStringLiteral("Target"), QRect(Margin, top, 60, 24),
        WorldMapView::TargetColour, tahoma(9, true));
    targetEdit = makeField(this, "targetEdit", QRect(fieldLeft, top, fieldWidth, 24));
    targetInfoLabel = makeLabel(this, "targetInfoLabel", QString(), QRect(infoLeft, top - 4, infoWidth, 34),
        Info, tahoma(8.25, false));
    top += 42;
    shortPathLabel = makeLabel(this, "shortPathLabel", QString(),
        QRect(Margin, top, ClientWidth - 2 * Margin, 20), PathText, tahoma(9, true));
    longPathLabel = makeLabel(this, "longPathLabel", QString(),
        QRect(Margin, top + 22, ClientWidth - 2 * Margin, 20), PathText, tahoma(9, true));
    // A long error runs on to a second line instead of off the window's edge.
    for (QLabel *info : {homeInfoLabel, targetInfoLabel}) {
        info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        info->setWordWrap(true);
    }
    homeLabel->setBuddy(homeEdit);
    targetLabel->setBuddy(targetEdit);
    homeEdit->setToolTip(HomePrompt);
    targetEdit->setToolTip(TargetPrompt);
    setTabOrder(homeEdit, targetEdit);
    accessibility::describe(homeEdit, QStringLiteral("Home locator"), HomePrompt);
    accessibility::describe(targetEdit, QStringLiteral("Target locator"), TargetPrompt);
    accessibility::describe(mapView, QStringLiteral("World map"),
        QStringLiteral("The home and target places and the short path between them"));
    accessibility::conceal(Image2);

    connect(homeEdit, &QLineEdit::textChanged, this, &LocatronWindow::homeChanged);
    connect(targetEdit, &QLineEdit::textChanged, this, &LocatronWindow::targetChanged);
    // Home is stored when editing finishes, not on every change, so each shorter locator read
    // while typing is not written.
    connect(homeEdit, &QLineEdit::editingFinished, this, &LocatronWindow::rememberHome);
    connect(homeEdit, &QLineEdit::returnPressed, this, &LocatronWindow::tellResult);
    connect(targetEdit, &QLineEdit::returnPressed, this, &LocatronWindow::tellResult);

    // Setting the stored text may already fire homeChanged. The explicit calls make sure both info
    // labels and the path are filled even when the text did not change, as with an empty stored
    // home.
    homeEdit->setText(storedHome());
    homeChanged();
    targetChanged();
}

std::optional<Place> LocatronWindow::readField(QLineEdit *field, QLabel *info, const QString &prompt)
{
    const QString text = field->text();
    // Blank text is not an error: it gives no place and shows the prompt in the normal colour.
    const Parsed<Place> place = text.trimmed().isEmpty() ? Parsed<Place> {} : parsePlace(text);
    const bool error = !text.trimmed().isEmpty() && !place;
    setColours(info, error ? Problem : Info);
    info->setText(text.trimmed().isEmpty() ? prompt
            : error                        ? errorText(text, place.error)
                                           : placeDescription(*place.value));
    // What the field holds is described with it, so a screen reader gives the error with the field.
    field->setAccessibleDescription(info->text());
    // tellResult reads this flag to pick the field to focus.
    field->setProperty("inError", error);
    return place.value;
}

void LocatronWindow::tellResult()
{
    QString text;
    // Home is checked before target, so with both in error only home's error is told.
    for (QLineEdit *field : {homeEdit, targetEdit})
        if (field->property("inError").toBool()) {
            field->setFocus(Qt::OtherFocusReason);
            text = (field == homeEdit ? homeLabel : targetLabel)->text() + QStringLiteral(": ")
                + field->accessibleDescription();
            break;
        }
    // With no error, the path lines are told together. The long line is empty when both are one
    // place, and with no path nothing is said.
    if (text.isEmpty() && !shortPathLabel->text().isEmpty())
        text = longPathLabel->text().isEmpty() ? shortPathLabel->text()
                                               : shortPathLabel->text() + QStringLiteral("; ") + longPathLabel->text();
    if (!text.isEmpty())
        accessibility::announce(this, text);
}

void LocatronWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the window, ignoring the keypad flag; close() runs closeEvent, so
    // home is remembered then too.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LocatronWindow::homeChanged()
{
    home_ = readField(homeEdit, homeInfoLabel, HomePrompt);
    showPath();
}

void LocatronWindow::rememberHome()
{
    if (home_)
        storeHome(home_->text);
}

void LocatronWindow::closeEvent(QCloseEvent *event)
{
    rememberHome();
    QWidget::closeEvent(event);
}

void LocatronWindow::targetChanged()
{
    target_ = readField(targetEdit, targetInfoLabel, TargetPrompt);
    showPath();
}

void LocatronWindow::showPath()
{
    const auto pointOf = [](const std::optional<Place> &place) {
        return place ? std::optional<GeoPoint>(place->point) : std::nullopt;
    };
    // The map shows whichever place reads, even when the other does not.
    mapView->showPlaces(pointOf(home_), pointOf(target_));
    if (!home_ || !target_) {
        shortPathLabel->clear();
        longPathLabel->clear();
        return;
    }
    const Path path = pathBetween(home_->point, target_->point);
    shortPathLabel->setText(shortPathText(path));
    longPathLabel->setText(longPathText(path));
}
