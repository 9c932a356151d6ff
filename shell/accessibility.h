#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QPushButton;
class QWidget;

// What a screen reader needs beyond what Qt tells it by itself. The windows are drawn to a fixed
// design: short captions, pictures, frames, labels that react to clicks and controls placed out of
// sight. None of that changes on screen; these helpers change only what is exposed and reached.
namespace accessibility {

// Installs the program's accessibility factory. Every window calls it before its first control is
// made; once is enough. It exposes plain frames as groups instead of as windows (a screen reader
// drops whatever lies inside a window within a window), clickable labels as links or buttons, and
// the marks set by the helpers below.
void install();

// The name a screen reader gives a control, and a longer description; what is drawn stays as it is.
void describe(QWidget *control, const QString &name, const QString &description = {});

// A push button that shows a choice by its face: a screen reader hears it as checked or not.
// Mark the button before anything asks about it.
void markAsChoice(QPushButton *button);
void setChosen(QPushButton *button, bool chosen);
[[nodiscard]] bool isChosen(const QPushButton *button);

// A control that only carries data or keeps the focus off the others and is never seen: no Tab
// stop, and nothing for a screen reader to find.
void conceal(QWidget *control);

// Takes the keyboard focus off every control of the window: the window itself holds it. This is
// what the focus sinks placed out of sight used to do, without a screen reader landing on them.
void parkFocus(QWidget *window);

// Tells a screen reader a short text without moving the focus: the window's notification, which
// nothing draws, takes the text as its name and is shown afresh. Callers decide how often.
void announce(QWidget *window, const QString &text);
// The last text told in the window, empty if none.
[[nodiscard]] QString lastAnnouncement(const QWidget *window);

// Reports every text told, whether or not a screen reader listens (Qt sends nothing then).
class Announcements : public QObject
{
    Q_OBJECT
public:
    static Announcements &instance();

signals:
    void told(QWidget *window, const QString &text);
};

} // namespace accessibility
