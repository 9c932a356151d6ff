#include "desktop_handoff.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWinEventNotifier>

#include <windows.h>

void openWithDesktop(const QString &address, QObject *receiver, std::function<void()> failed)
{
    // ShellExecute answers at once whether anything is set to open the address.
    if (!QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
        reportLater(receiver, std::move(failed));
}

void watchProgram(qint64 pid, QObject *receiver, std::function<void()> ended)
{
    HANDLE process = pid > 0 ? OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid)) : nullptr;
    if (!process) {
        if (pid <= 0)
            reportLater(receiver, std::move(ended));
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
