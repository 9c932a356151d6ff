#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// What handing things to the desktop takes on each platform: one file per platform behind this
// header. Both report on the UI thread, never at once and never once `receiver` is gone.

// Opens an address with the desktop's default handler; `failed` runs when the desktop finds none.
void openWithDesktop(const QString &address, QObject *receiver, std::function<void()> failed);
// Runs `ended` once the program with this process id has ended; at once (on the next turn of the
// event loop) for 0, a program that never started.
void watchProgram(qint64 pid, QObject *receiver, std::function<void()> ended);

// Runs `what` on the next turn of the event loop, unless `receiver` has gone by then.
inline void reportLater(QObject *receiver, std::function<void()> what)
{
    if (receiver && what)
        QTimer::singleShot(0, receiver, std::move(what));
}
