/*
 * Stands in for the desktop and the clock in tests, writing each request into calls as one line.
 */
#include "recording_host_services.h"

#include "forms.h"

void RecordingHostServices::openAddress(const QString &address)
{
    calls << QStringLiteral("open ") + address;
}

void RecordingHostServices::startProgram(const QString &path)
{
    calls << QStringLiteral("start ") + path;
}

void RecordingHostServices::messageBox(const QString &text, const QString &title, MessageIcon icon)
{
    lastIcon = icon;
    calls << QStringLiteral("message ") + title + QLatin1Char('|') + text;
}

void RecordingHostServices::setMainWindowState(MainWindowState state)
{
    calls << (state == MainWindowState::Minimised ? QStringLiteral("minimise") : QStringLiteral("restore"));
    // After recording, the state is still passed on to applyMainWindowState.
    applyMainWindowState(state);
}

bool RecordingHostServices::setSystemTime(const SystemTime &utc)
{
    // The line is written before success is decided, so a refused set is recorded too; weekday and
    // milliseconds are left out.
    calls << QStringLiteral("settime %1-%2-%3T%4:%5:%6")
                 .arg(utc.wYear, 4, 10, QLatin1Char('0'))
                 .arg(utc.wMonth, 2, 10, QLatin1Char('0'))
                 .arg(utc.wDay, 2, 10, QLatin1Char('0'))
                 .arg(utc.wHour, 2, 10, QLatin1Char('0'))
                 .arg(utc.wMinute, 2, 10, QLatin1Char('0'))
                 .arg(utc.wSecond, 2, 10, QLatin1Char('0'));
    // When refused, clockSetTo keeps whatever value it held before.
    if (!clockSetterSucceeds)
        return false;
    clockSetTo = utc;
    return true;
}
