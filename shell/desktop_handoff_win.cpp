#include "desktop_handoff.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <QWinEventNotifier>

#include <windows.h>

namespace {

void later(QObject *receiver, std::function<void()> what)
{
    if (receiver && what)
        QTimer::singleShot(0, receiver, std::move(what));
}

} // namespace

void openWithDesktop(const QString &address, QObject *receiver, std::function<void()> failed)
{
    // ShellExecute answers at once whether anything is set to open the address.
    if (!QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
        later(receiver, std::move(failed));
}

void watchProgram(qint64 pid, QObject *receiver, std::function<void()> ended)
{
    HANDLE process = pid > 0 ? OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid)) : nullptr;
    if (!process) {
        if (pid <= 0)
            later(receiver, std::move(ended));
        return;
    }
    auto *notifier = new QWinEventNotifier(process, receiver);
    QObject::connect(notifier, &QWinEventNotifier::activated, receiver, [notifier, process, ended] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        CloseHandle(process);
        ended();
    });
}
