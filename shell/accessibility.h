#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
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

// A closed drop-down says its current item as its value, and a screen reader hears each change
// of item. describe() does this for every drop-down that cannot be typed into.
void exposeValue(QComboBox *combo);

// A push button that shows a choice by its face: a screen reader hears it as checked or not.
// Mark the button before anything asks about it.
void markAsChoice(QPushButton *button);
void setChosen(QPushButton *button, bool chosen);
[[nodiscard]] bool isChosen(const QPushButton *button);

// A top-level window that only tells something (the credits box): a dialog to a screen reader,
// which reads its text when it opens. Other windows of the program are windows.
void markAsDialog(QWidget *window);

// A control that only carries data or keeps the focus off the others and is never seen: no Tab
// stop, and nothing for a screen reader to find.
void conceal(QWidget *control);

// Takes the keyboard focus off every control of the window: the window itself holds it. This is
// what the focus sinks placed out of sight used to do, without a screen reader landing on them.
void parkFocus(QWidget *window);

// Tells a screen reader a short text without moving the focus: the window's notification, which
// nothing draws, takes the text as its name and is shown afresh. Only the active window speaks;
// a window the operator is not working in says nothing. Callers decide how often.
void announce(QWidget *window, const QString &text);
// Shows why a dialog's field cannot be used: the message labels the field, so that the field says it
// whenever it is read, and the focus goes there; a field that has it already hears the message once,
// told.
void showFieldProblem(QLabel *problemLabel, QWidget *field, const QString &text);

// Tells the first of a run of texts offered and nothing more until it is reset: one outcome of an
// exchange, told by the window that offers it. Empty texts are passed over.
class OnceTeller
{
public:
    explicit OnceTeller(QWidget *window)
        : window_(window)
    {
    }
    void offer(const QString &text);
    void reset() { told_ = false; }

private:
    QWidget *window_;
    bool told_ = false;
};

// Reports every text told (in the active window), whether or not a screen reader listens (Qt
// sends nothing then).
class Announcements : public QObject
{
    Q_OBJECT
public:
    static Announcements &instance();

signals:
    void told(QWidget *window, const QString &text);
};

} // namespace accessibility
