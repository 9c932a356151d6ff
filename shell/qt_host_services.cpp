#include "qt_host_services.h"

#include "forms.h"
#include "platform_clock.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

void QtHostServices::openAddress(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void QtHostServices::startProgram(const QString &path)
{
    // Only a file that really is there: startDetached would otherwise search PATH for a bare name.
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return;
    QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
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

void QtHostServices::askOperator(const QString &question, QObject *receiver, std::function<void(bool)> answer)
{
    // open(), not exec(): the clock keeps ticking and the sockets keep running while the box is up.
    auto *box = new QMessageBox(QMessageBox::Question, QCoreApplication::applicationName(), question,
        QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, receiver,
        [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
    // A question nobody waits for any longer (its exchange was dropped) goes from the screen; its
    // Yes would do nothing.
    QObject::connect(receiver, &QObject::destroyed, box, [box] {
        QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
        box->close();
    });
    box->open();
}

void useQtHostServicesByDefault()
{
    setDefaultHost([] { return std::make_unique<QtHostServices>(); });
}
