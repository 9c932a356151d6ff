#include "qt_host_services.h"

#include "accessibility.h"
#include "forms.h"
#include "desktop_handoff.h"
#include "platform_clock.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

void QtHostServices::openAddress(const QString &address, QObject *receiver, std::function<void()> failed)
{
    openWithDesktop(address, receiver, std::move(failed));
}

void QtHostServices::startProgram(const QString &path, QObject *receiver, std::function<void()> ended)
{
    // Only a file that really is there: startDetached would otherwise search PATH for a bare name.
    const QFileInfo info(path);
    qint64 pid = 0;
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable()
        || !QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath(), &pid))
        pid = 0;
    if (receiver && ended)
        watchProgram(pid, receiver, std::move(ended));
}

void QtHostServices::messageBox(const QString &text, const QString &title, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        title.isEmpty() ? QCoreApplication::applicationName() : title, text, QMessageBox::Ok);
    box.exec();
}

QString QtHostServices::applicationFolder() const
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void QtHostServices::setMainWindowState(MainWindowState state)
{
    applyMainWindowState(state);
}

void QtHostServices::changeClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    changePlatformClock(change, receiver, std::move(done));
}

namespace {

// A question box that does not block: the clock keeps ticking and the sockets keep running while it
// is up. Asked for a window, it belongs to that window and holds it back until answered; a screen
// reader hears the question as the box opens.
QMessageBox *questionBox(const QString &question, QObject *receiver, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton escapeButton)
{
    auto *window = qobject_cast<QWidget *>(receiver);
    auto *box = new QMessageBox(QMessageBox::Question,
        window ? window->window()->windowTitle() : QCoreApplication::applicationName(), question, buttons,
        window ? window->window() : nullptr);
    if (box->windowTitle().isEmpty())
        box->setWindowTitle(QCoreApplication::applicationName());
    box->setDefaultButton(defaultButton);
    box->setEscapeButton(escapeButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A question nobody waits for any longer (its exchange was dropped) goes from the screen; its
    // answer would do nothing.
    if (receiver)
        QObject::connect(receiver, &QObject::destroyed, box, [box] {
            QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
            box->close();
        });
    box->open();
    accessibility::announce(box, question);
    return box;
}

} // namespace

void QtHostServices::askOperator(const QString &question, QObject *receiver, std::function<void(bool)> answer)
{
    QMessageBox *box = questionBox(question, receiver, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
        QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, receiver,
        [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
}

void QtHostServices::askToSave(
    const QString &question, QObject *receiver, std::function<void(SaveAnswer)> answer)
{
    QMessageBox *box = questionBox(question, receiver,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save, QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::finished, receiver, [answer = std::move(answer)](int result) {
        answer(result == QMessageBox::Save          ? SaveAnswer::Save
                : result == QMessageBox::Discard ? SaveAnswer::Discard
                                                 : SaveAnswer::Cancel);
    });
}

void useQtHostServicesByDefault()
{
    setDefaultHost([] { return std::make_unique<QtHostServices>(); });
}
