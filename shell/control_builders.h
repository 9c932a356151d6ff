#pragma once

// What the windows share in their look and how their controls are made: the design's colours, the
// fixed-size window frame, a plain background, labels, pictures, frames and push buttons placed at
// twips positions, and the push buttons' solid faces.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// The colours the window designs use by name.
namespace colours {
inline const QColor White(0xFF, 0xFF, 0xFF);
inline const QColor Black(0x00, 0x00, 0x00);
inline const QColor Yellow(0xFF, 0xFF, 0x00);
inline const QColor PaleYellow(0xFF, 0xFF, 0xC0);
inline const QColor LightGrey(0xE0, 0xE0, 0xE0);
inline const QColor ButtonGrey(0xC0, 0xC0, 0xC0);
inline const QColor Grey(0x80, 0x80, 0x80);
inline const QColor DarkGrey(0x40, 0x40, 0x40);
inline const QColor Blue(0x00, 0x00, 0xFF);
inline const QColor Cyan(0x00, 0xFF, 0xFF);
// The marks the two world maps share: the operator's home and the short path from it.
inline const QColor MapHome(0xFF, 0x50, 0x50);
inline const QColor MapPath(0xFF, 0x80, 0x00);
} // namespace colours

// A top-level window of fixed size with a title bar, a system menu, minimise and close buttons.
inline constexpr Qt::WindowFlags FixedWindowFlags = Qt::Window | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
    | Qt::MSWindowsFixedSizeDialogHint;

// Only the background: the controls inside keep the system's colours.
void fillBackground(QWidget *widget, const QColor &colour);

// Text colour and, if given, a solid background for a control.
void setColours(QWidget *widget, const QColor &text, std::optional<QColor> background = std::nullopt);

// A push button in the graphical style: black text on a face of exactly the given colour.
void setButtonFace(QPushButton *button, const QColor &face);

// The desktop's face and text colours for a push button, whatever colours its window paints with.
void useDesktopButtonColours(QPushButton *button);

// Places a child at a twips position and names it.
template <typename W> W *placeChild(QWidget *parent, const char *name, QRect geometryInTwips)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometryInTwips);
    return widget;
}

// A label as the window designs use them: transparent unless given a background.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometryInTwips,
    const QColor &textColour, const QFont &font, std::optional<QColor> background = std::nullopt);

// A picture control stretched to its size, lowest in the window unless placed otherwise.
QLabel *makePicture(
    QWidget *parent, const char *name, QRect geometryInTwips, const QString &resource, bool stretched = true);

// A push button with a bold 8.25-point Tahoma caption that is never the window's default, in the
// desktop's button colours.
QPushButton *makeButton(
    QWidget *parent, const char *name, const QString &caption, QRect geometry, const QString &tooltip = {});

// A rectangle framing a group of controls: a one-pixel border and, if given, a solid fill.
class Shape : public QWidget
{
public:
    Shape(QWidget *parent, const char *name, QRect geometryInTwips, std::optional<QColor> border,
        std::optional<QColor> fill);

    [[nodiscard]] std::optional<QColor> border() const { return border_; }
    [[nodiscard]] std::optional<QColor> fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> border_;
    std::optional<QColor> fill_;
};

// Labels and pictures lie beneath every control that takes input, whatever order they were made in,
// as on the desktop the windows were first drawn for: a transparent label that reaches over a box
// must not take the box's clicks. Plain frames holding controls are put in order the same way.
void raiseInputControls(QWidget *window);
