#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

// What a test reaches in a window: its controls and timers, by the object names the window gave them,
// as a person reaches them through the screen and a screen reader through their names.

// A window may build some controls only when they are first used (a panel when it first opens): a
// test reaches those as it reaches the others, and they are built, as they would be on first use,
// when a test first asks for one of them.
inline void buildDeferredControls(const QObject *window)
{
    if (window->metaObject()->indexOfMethod("buildDeferredControls()") >= 0)
        QMetaObject::invokeMethod(const_cast<QObject *>(window), "buildDeferredControls", Qt::DirectConnection);
}

// The window's control of the given name and type. A test that names a control the window lacks
// cannot go on, so it stops there and says which.
template <typename T> T *control(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found) {
        buildDeferredControls(window);
        found = window->findChild<T *>(QLatin1String(name));
    }
    if (!found)
        qFatal(
            "%s has no %s named %s", qPrintable(window->objectName()), T::staticMetaObject.className(), name);
    return found;
}

// One tick of the window's timer of the given name, as its interval ending gives it, whether the
// timer runs or not.
inline void fire(const QObject *window, const char *timerName)
{
    QObject *timer = control<QObject>(window, timerName);
    if (!QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection))
        qFatal("%s's %s has no timeout signal", qPrintable(window->objectName()), timerName);
}
