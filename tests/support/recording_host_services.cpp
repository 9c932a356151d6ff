#include "recording_host_services.h"

#include <utility>

void RecordingHostServices::openAddress(const QString &address, QObject *receiver, std::function<void()> failed)
{
    calls << QStringLiteral("open ") + address;
    if (!addressesOpen && receiver && failed)
        failed();
}

void RecordingHostServices::startProgram(const QString &path, QObject *receiver, std::function<void()> ended)
{
    calls << QStringLiteral("start ") + path;
    programReceiver_ = receiver;
    programEnded_ = std::move(ended);
}

bool RecordingHostServices::endProgram()
{
    if (!programEnded_)
        return false;
    const auto ended = std::exchange(programEnded_, nullptr);
    if (programReceiver_)
        ended();
    return true;
}

void RecordingHostServices::messageBox(const QString &text, const QString &title, MessageIcon icon)
{
    lastIcon = icon;
    calls << QStringLiteral("message ") + title + QLatin1Char('|') + text;
}

void RecordingHostServices::setMainWindowState(MainWindowState state)
{
    calls << (state == MainWindowState::Minimised ? QStringLiteral("minimise") : QStringLiteral("restore"));
    if (onMainWindowState)
        onMainWindowState(state);
}

void RecordingHostServices::changeClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    if (change.kind == ClockChange::Kind::SetTo) {
        const SystemTime &utc = change.utc;
        calls << QStringLiteral("settime %1-%2-%3T%4:%5:%6")
                     .arg(utc.wYear, 4, 10, QLatin1Char('0'))
                     .arg(utc.wMonth, 2, 10, QLatin1Char('0'))
                     .arg(utc.wDay, 2, 10, QLatin1Char('0'))
                     .arg(utc.wHour, 2, 10, QLatin1Char('0'))
                     .arg(utc.wMinute, 2, 10, QLatin1Char('0'))
                     .arg(utc.wSecond, 2, 10, QLatin1Char('0'));
    } else {
        calls << QStringLiteral("stepclock %1").arg(change.offsetNsecs);
    }
    if (waitingDone_) {
        done(ClockChangeResult::refused(
            QStringLiteral("a clock change is already waiting for authorisation")));
        return;
    }
    if (deferClockAnswers) {
        waitingReceiver_ = receiver;
        waitingDone_ = std::move(done);
        waitingChange_ = change;
        return;
    }
    if (!clockSetterSucceeds) {
        done(ClockChangeResult::refused(clockRefusal));
        return;
    }
    applyClockChange(change);
    done(ClockChangeResult::done());
}

bool RecordingHostServices::answerClockChange(const ClockChangeResult &result)
{
    if (!waitingDone_)
        return false;
    const ClockChangeDone done = std::exchange(waitingDone_, nullptr);
    if (result.set)
        applyClockChange(waitingChange_);
    if (waitingReceiver_)
        done(result);
    return true;
}

bool RecordingHostServices::reportClockChangeLate()
{
    if (!waitingDone_)
        return false;
    const ClockChangeDone done = std::exchange(waitingDone_, nullptr);
    if (waitingReceiver_)
        done(ClockChangeResult::refused(QStringLiteral(
            "systemd-timedated gave no answer in time; the request is still pending and may yet be applied")));
    return true;
}

bool RecordingHostServices::answerLate(const ClockChangeResult &result)
{
    const ClockChangeDone late = std::exchange(waitingChange_.lateAnswer, nullptr);
    if (!late)
        return false;
    if (result.set)
        applyClockChange(waitingChange_);
    if (waitingReceiver_)
        late(result);
    return true;
}

void RecordingHostServices::applyClockChange(const ClockChange &change)
{
    if (change.kind == ClockChange::Kind::SetTo)
        clockSetTo = change.utc;
    else
        clockSteppedByNsecs = change.offsetNsecs;
}

void RecordingHostServices::askOperator(
    const QString &question, QObject *receiver, std::function<void(bool)> answer)
{
    calls << QStringLiteral("ask");
    questions << question;
    if (operatorSays) {
        answer(*operatorSays);
        return;
    }
    questionReceiver_ = receiver;
    waitingAnswer_ = std::move(answer);
}

bool RecordingHostServices::answerOperator(bool yes)
{
    if (!waitingAnswer_)
        return false;
    const auto answer = std::exchange(waitingAnswer_, nullptr);
    if (questionReceiver_)
        answer(yes);
    return true;
}

void RecordingHostServices::askToSave(
    const QString &question, QObject *receiver, std::function<void(SaveAnswer)> answer)
{
    calls << QStringLiteral("ask");
    questions << question;
    if (saveAnswer) {
        answer(*saveAnswer);
        return;
    }
    questionReceiver_ = receiver;
    waitingSaveAnswer_ = std::move(answer);
}

bool RecordingHostServices::answerSaveQuestion(SaveAnswer choice)
{
    if (!waitingSaveAnswer_)
        return false;
    const auto answer = std::exchange(waitingSaveAnswer_, nullptr);
    if (questionReceiver_)
        answer(choice);
    return true;
}
