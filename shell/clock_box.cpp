#include "clock_box.h"

#include <QPainter>

ClockBox::ClockBox(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
}

void ClockBox::showTime(const QString &text)
{
    live_ = text;
    if (hasFocus())
        update();
    else
        setText(text);
}

void ClockBox::focusInEvent(QFocusEvent *event)
{
    // Current when the focus arrives: read afresh and set before the box reports the focus.
    if (reader_ && !live_.isEmpty())
        live_ = reader_();
    if (text() != live_ && !live_.isEmpty())
        setText(live_);
    QLineEdit::focusInEvent(event);
}

void ClockBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (text() != live_ && !live_.isEmpty())
        setText(live_);
}

void ClockBox::paintEvent(QPaintEvent *event)
{
    if (!hasFocus() || text() == live_) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The live time, drawn as the box draws its own text, without touching the text itself.
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(alignment()) | Qt::AlignVCenter, live_);
}
