#pragma once

// What the windows share in their look: the design's colours, the Tahoma font, the fixed-size
// window frame, a plain background and the bold push button.

#include "controls.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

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
} // namespace colours

// The design's Tahoma at a point size.
[[nodiscard]] inline QFont tahoma(qreal size, bool bold = false, bool underline = false)
{
    return designFont(QStringLiteral("Tahoma"), size, bold, underline);
}

// A top-level window of fixed size with a title bar, a system menu, minimise and close buttons.
inline constexpr Qt::WindowFlags FixedWindowFlags = Qt::Window | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
    | Qt::MSWindowsFixedSizeDialogHint;

// Only the background: the controls inside keep the system's colours.
inline void fillBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A push button with a bold 8.25-point Tahoma caption that is never the window's default, in the
// desktop's button colours.
inline QPushButton *makeButton(
    QWidget *parent, const char *name, const QString &caption, QRect geometry, const QString &tooltip = {})
{
    auto *button = placeChild<QPushButton>(parent, name, geometry);
    button->setText(caption);
    button->setFont(tahoma(8.25, true));
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    useDesktopButtonColours(button);
    return button;
}
