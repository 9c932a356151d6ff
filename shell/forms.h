#pragma once

#include "host_services.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The windows' names, by which they open each other without knowing each other's classes. The
// main window is the first loaded, and its closing ends the program.
namespace formNames {
inline const QString Main = QStringLiteral("Form1");
inline const QString Credits = QStringLiteral("Form2");
inline const QString BeaconMonitor = QStringLiteral("Form3");
inline const QString TexasMap = QStringLiteral("Form4");
inline const QString UsGridMap = QStringLiteral("Form5");
inline const QString LogBook = QStringLiteral("HL");
} // namespace formNames

// A top-level window of the program. Each window class has one global instance, reached by its
// name through Forms; the instance runs Form_Load once when loaded and Form_QueryUnload on every
// close request, then is discarded so the next reference creates a fresh one.
class FormWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FormWindow(const QString &formName, QWidget *parent = nullptr);

    [[nodiscard]] QString formName() const { return objectName(); }

    // Load reaction: runs once, when the window is loaded.
    virtual void Form_Load() { }
    // Close reaction: runs on every close request (close box, system menu, CloseAll); never refuses.
    virtual void Form_QueryUnload() { }

    // Asked before the operator's close request (close box, Alt+F4, Escape) goes ahead. A window
    // holding work that would be lost answers false, asks the operator, and unloads itself once
    // told to. The program's own unloading (CloseAll, Unload) does not ask.
    [[nodiscard]] virtual bool readyToClose() { return true; }

    // Unloads this window, as its own "close" buttons do.
    void Unload();

    // Escape unloads the window, as its close button does.
    void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }
    // The control that opened the window; it takes the focus back when the window goes.
    void setOpener(QWidget *opener) { opener_ = opener; }
    // The main window was minimised for this one: it is restored when this one goes.
    void setRestoresMainWindow(bool restores) { restoresMainWindow_ = restores; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // Enter presses the focused push button; Escape closes the windows that allow it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class Forms;
    void returnFocusToOpener();

    bool unloading_ = false;
    bool closesOnEscape_ = false;
    bool restoresMainWindow_ = false;
    QPointer<QWidget> opener_;
};

// The registry of window instances and the ordered list of loaded windows (main window first).
class Forms : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<FormWindow *()>;

    static Forms &instance();

    // Makes a window class known by its name, so windows can open it without knowing its type.
    void define(const QString &name, Factory factory);
    [[nodiscard]] bool isDefined(const QString &name) const { return factories_.contains(name); }

    // The window's instance; the first reference creates it (not yet loaded).
    FormWindow *get(const QString &name);
    template <typename T> T *get(const QString &name)
    {
        if (!isDefined(name))
            define(name, [] { return new T; });
        return qobject_cast<T *>(get(name));
    }
    // The instance if one exists, without creating it.
    [[nodiscard]] FormWindow *existing(const QString &name) const;

    // Creates the instance if needed and runs its load reaction once; loading a loaded window does nothing.
    FormWindow *Load(const QString &name);
    [[nodiscard]] bool isLoaded(const QString &name) const;
    [[nodiscard]] QList<FormWindow *> loaded() const;

    // Runs the window's close reaction, then discards it. A close reaction that throws still leaves
    // the window discarded; the exception goes on to the caller.
    void unload(FormWindow *form);

    // Unloads every loaded window, newest first, the main window last; a failing unload does not
    // stop the others.
    void CloseAll();

    // Forgets every instance at once, without close reactions (used between tests).
    void reset();

signals:
    // The last loaded window has gone: the program ends.
    void allUnloaded();

private:
    void discard(FormWindow *form);

    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<FormWindow>> instances_;
    QList<QPointer<FormWindow>> loaded_;
};

// Minimises or restores the main window if it is loaded (the host services' real implementation).
void applyMainWindowState(HostServices::MainWindowState state);
