#include "control_builders.h"

#include "design_fonts.h"
#include "picture_loading.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

#include <qdrawutil.h>

void fillBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setColours(QWidget *widget, const QColor &text, std::optional<QColor> background)
{
    // Timers set the same colours again and again; a change of palette costs a restyle and a
    // repaint, so only a real change is made.
    const QPalette &current = widget->palette();
    const auto shows = [&current](QPalette::ColorRole role, const QColor &colour) {
        return current.isBrushSet(QPalette::Active, role) && current.color(role) == colour;
    };
    if (shows(QPalette::WindowText, text) && shows(QPalette::Text, text) && shows(QPalette::ButtonText, text)
        && (!background
            || (widget->autoFillBackground() && shows(QPalette::Window, *background)
                && shows(QPalette::Base, *background) && shows(QPalette::Button, *background))))
        return;
    QPalette palette = current;
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    if (background) {
        palette.setColor(QPalette::Window, *background);
        palette.setColor(QPalette::Base, *background);
        palette.setColor(QPalette::Button, *background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometryInTwips,
    const QColor &textColour, const QFont &font, std::optional<QColor> background)
{
    auto *label = placeChild<QLabel>(parent, name, geometryInTwips);
    label->setText(text);
    label->setFont(font);
    setColours(label, textColour, background);
    if (!background)
        label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

Shape::Shape(QWidget *parent, const char *name, QRect geometryInTwips, std::optional<QColor> border,
    std::optional<QColor> fill)
    : QWidget(parent)
    , border_(border)
    , fill_(fill)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(geometryInTwips);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (fill_)
        painter.fillRect(rect(), *fill_);
    if (border_) {
        painter.setPen(*border_);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void raiseInputControls(QWidget *window)
{
    // The list is in stacking order; raising the controls in that order keeps theirs.
    const QList<QWidget *> children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child->isWindow())
            continue;
        if (!qobject_cast<QLabel *>(child) && !child->testAttribute(Qt::WA_TransparentForMouseEvents))
            child->raise();
        // Only plain holders of controls: a control's own parts keep the order their class gave them.
        const QMetaObject *kind = child->metaObject();
        if (kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject)
            raiseInputControls(child);
    }
}

void useDesktopButtonColours(QPushButton *button)
{
    const QPalette desktop = QApplication::palette(button);
    QPalette palette = button->palette();
    for (const QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText, QPalette::Window,
             QPalette::WindowText, QPalette::Base, QPalette::Text}) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, role, desktop.brush(group, role));
    }
    button->setPalette(palette);
}

QLabel *makePicture(
    QWidget *parent, const char *name, QRect geometryInTwips, const QString &resource, bool stretched)
{
    auto *label = placeChild<QLabel>(parent, name, geometryInTwips);
    label->setPixmap(picture(resource));
    label->setScaledContents(stretched);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton *makeButton(
    QWidget *parent, const char *name, const QString &caption, QRect geometry, const QString &tooltip)
{
    auto *button = placeChild<QPushButton>(parent, name, geometry);
    button->setText(caption);
    button->setFont(tahoma(8.25, true));
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    useDesktopButtonColours(button);
    return button;
}

namespace {

// Push buttons in the graphical style: the face is painted in exactly the button's colour, inside
// the classic raised edge, which turns sunken while the button is down; a dotted rectangle marks
// the focus. Everything else is drawn by the program's own style.
class SolidFaceStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        if (element == PE_PanelButtonCommand) {
            drawFace(option, painter);
            return;
        }
        if (element == PE_FrameFocusRect && qobject_cast<const QPushButton *>(widget)) {
            // Drawn with the face, so it shows whether the focus came by mouse or by keyboard.
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static void drawFace(const QStyleOption *option, QPainter *painter)
    {
        const QBrush face = option->palette.brush(QPalette::Button);
        QPalette edge = option->palette;
        edge.setColor(QPalette::Light, QColor(0xFF, 0xFF, 0xFF));
        edge.setColor(QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
        edge.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
        edge.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
        const bool down = option->state & (State_Sunken | State_On);
        qDrawWinButton(painter, option->rect, edge, down, &face);
        if (option->state & State_HasFocus) {
            QPen dotted(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine);
            painter->save();
            painter->setPen(dotted);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(4, 4, -5, -5));
            painter->restore();
        }
    }
};

QStyle *solidFaceStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new SolidFaceStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void setButtonFace(QPushButton *button, const QColor &face)
{
    if (button->style() != solidFaceStyle())
        button->setStyle(solidFaceStyle());
    setColours(button, QColor(0x00, 0x00, 0x00), face);
}
