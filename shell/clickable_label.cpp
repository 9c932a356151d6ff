#include "clickable_label.h"

#include "accessibility.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

ClickableLabel::ClickableLabel(QWidget *parent)
    : QLabel(parent)
{
    accessibility::install();
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
    // As a QLabel tells it: a label without a name of its own is named by its caption.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void ClickableLabel::click()
{
    emit clicked();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event); // the frame and a picture
    QPainter painter(this);
    if (!text_.isEmpty()) {
        const int flags = QStyle::visualAlignment(layoutDirection(), alignment())
            | (wordWrap() ? Qt::TextWordWrap : 0);
        style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text_, foregroundRole());
    }
    if (!hasFocus())
        return;
    // The classic dotted focus rectangle, in the text's colour, inside the label's own area.
    QPen dotted(palette().color(foregroundRole()), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
