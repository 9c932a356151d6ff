#pragma once

#include "clock_change.h"

#include <QString>

class QObject;

#include <functional>
#include <memory>

// Everything the program asks of the desktop it runs on. The rest of the program never calls the
// platform directly, so tests can swap in a recorder (tests/support) and watch what would have happened.
class HostServices
{
public:
    enum class MessageIcon { None, Information };
    enum class MainWindowState { Normal, Minimised };
    enum class SaveAnswer { Save, Discard, Cancel };

    virtual ~HostServices() = default;

    // Hands a web page or "mailto:" address to the desktop's default handler. When the desktop
    // cannot open it (no browser, no mail program), `failed` runs later, on the UI thread, and never
    // once `receiver` is gone.
    virtual void openAddress(const QString &address, QObject *receiver = nullptr, std::function<void()> failed = {}) = 0;
    // Starts a program by its full path, never searching the current folder or PATH. `ended` runs
    // later, on the UI thread, when the program has ended or could not be started, and never once
    // `receiver` is gone.
    virtual void startProgram(const QString &path, QObject *receiver = nullptr, std::function<void()> ended = {}) = 0;
    // Modal box with an OK button; an empty title shows the program's name.
    virtual void messageBox(const QString &text, const QString &title, MessageIcon icon) = 0;
    // The folder holding the executable, without a final separator.
    [[nodiscard]] virtual QString applicationFolder() const = 0;
    // Minimises or restores the main window; it keeps ticking either way.
    virtual void setMainWindowState(MainWindowState state) = 0;
    // Asks for the PC clock to change, and never blocks: the answer reaches `done` at once or later
    // (while an authorisation prompt is open, say), on the UI thread, and never once `receiver` is
    // gone. A change asked for while another still awaits its answer is refused at once, so two
    // prompts never stack.
    virtual void changeClock(const ClockChange &change, QObject *receiver, ClockChangeDone done) = 0;
    // Asks the operator a yes-or-no question (a step of the clock by more than 1000 s, say), No
    // being the default, and never blocks: the answer reaches `answer` later, on the UI thread, and
    // never once `receiver` is gone; the question is taken off the screen when `receiver` goes.
    // With nobody to ask, as here, the answer is No at once.
    virtual void askOperator(const QString &question, QObject *receiver, std::function<void(bool)> answer);
    // Asks whether changes the operator typed are to be saved before they would be lost: Save,
    // Discard or Cancel, Save being the default and Escape cancelling. It never blocks, and the
    // answer comes as askOperator's does. With nobody to ask the answer is Cancel: nothing is lost.
    virtual void askToSave(
        const QString &question, QObject *receiver, std::function<void(SaveAnswer)> answer);
};

// The services in use: those installed with setHost, or else the default ones. Tests install a recorder.
HostServices &host();
void setHost(std::unique_ptr<HostServices> services);
// How host() makes the default services when none are installed. The core knows no desktop: the
// window layer hands in the Qt ones (useQtHostServicesByDefault) before anything asks for them.
void setDefaultHost(std::function<std::unique_ptr<HostServices>()> make);

// A file name written with a leading backslash ("\contacts.mdb") without it ("contacts.mdb").
[[nodiscard]] QString bareFileName(const QString &backslashName);
// Joins a file name written with a leading backslash ("\contacts.mdb") to the application folder
// with the platform's separator.
[[nodiscard]] QString applicationFile(const QString &backslashName);
