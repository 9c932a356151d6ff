#include "desktop_handoff.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>

#include <sys/syscall.h>
#include <unistd.h>

void openWithDesktop(const QString &address, QObject *receiver, std::function<void()> failed)
{
    // xdg-open says by its exit status whether anything took the address; Qt would hand it over
    // and report success whatever became of it.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
            reportLater(receiver, std::move(failed));
        return;
    }
    // Not a child of anything: a browser that xdg-open waits for outlives the program.
    auto *opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
        [opener, receiver = QPointer<QObject>(receiver), failed](int exitCode, QProcess::ExitStatus status) {
            opener->deleteLater();
            if ((exitCode != 0 || status != QProcess::NormalExit) && receiver && failed)
                failed();
        });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
        [opener, receiver = QPointer<QObject>(receiver), failed](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            opener->deleteLater();
            if (receiver && failed)
                failed();
        });
    opener->start(xdgOpen, {address});
    opener->closeWriteChannel();
}

void watchProgram(qint64 pid, QObject *receiver, std::function<void()> ended)
{
    // A process descriptor becomes readable when the process ends, child of ours or not.
    const int descriptor = pid > 0 ? int(syscall(SYS_pidfd_open, pid_t(pid), 0)) : -1;
    if (descriptor < 0) {
        // Nothing to watch (not started, or gone already); a kernel without process descriptors
        // says nothing rather than too early.
        if (pid <= 0)
            reportLater(receiver, std::move(ended));
        return;
    }
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, receiver);
    QObject::connect(notifier, &QSocketNotifier::activated, receiver, [notifier, descriptor, ended] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(descriptor);
        ended();
    });
}
