#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

#include <QIcon>
#include <QPixmap>

class QLabel;

// A picture from the program's resources. They are all PNG, read as such: guessing the format
// would load every image plugin first.
[[nodiscard]] QPixmap picture(const QString &resource);

// A window icon from two resource pictures, 32x32 and 16x16.
[[nodiscard]] QIcon iconOf(const QString &large, const QString &small);

// The program's clock icon, at 32x32 and 16x16.
[[nodiscard]] QIcon programIcon();

// Window layouts are designed in twips; at 96 dpi 15 twips make one pixel.
[[nodiscard]] constexpr int twips(int value)
{
    return value / 15;
}
[[nodiscard]] QRect twipsRect(int left, int top, int width, int height);

// The design's font families, asked for by name; fontconfig's aliases and the families registered
// by registerBundledFonts() stand in where the originals are missing.
[[nodiscard]] QFont designFont(
    const QString &family, qreal pointSize, bool bold = false, bool underline = false);
// Registers fonts with Tahoma's and MS Sans Serif's metrics where the system has them outside
// fontconfig's search path (Debian's fonts-wine) and maps the design families onto what is installed.
void registerBundledFonts();

// Text colour and, if given, a solid background for a control.
void setColours(QWidget *widget, const QColor &text, std::optional<QColor> background = std::nullopt);

class QPushButton;

// A push button in the graphical style: black text on a face of exactly the given colour.
void setButtonFace(QPushButton *button, const QColor &face);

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

// The desktop's face and text colours for a push button, whatever colours its window paints with.
void useDesktopButtonColours(QPushButton *button);

// A picture control stretched to its size, lowest in the window unless placed otherwise.
QLabel *makePicture(
    QWidget *parent, const char *name, QRect geometryInTwips, const QString &resource, bool stretched = true);
