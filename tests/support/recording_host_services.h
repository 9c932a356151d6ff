#pragma once

#include "host_services.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

// Host services for tests: nothing reaches the desktop or the clock; every call is written down in
// order ("minimise", "restore", "open <address>", "start <path>", "message <title>|<text>",
// "settime <iso>", "stepclock <offset ns>"), and the clock setter answers as told: at once, or, with
// deferClockAnswers, only when the test calls answerClockChange().
class RecordingHostServices : public HostServices
{
public:
    explicit RecordingHostServices(QString applicationFolder = QString())
        : folder_(std::move(applicationFolder))
    {
    }

    // An address opens unless addressesOpen is false; then `failed` runs at once.
    void openAddress(const QString &address, QObject *receiver = nullptr, std::function<void()> failed = {}) override;
    // The program "runs" until endProgram().
    void startProgram(const QString &path, QObject *receiver = nullptr, std::function<void()> ended = {}) override;
    bool endProgram();
    void messageBox(const QString &text, const QString &title, MessageIcon icon) override;
    [[nodiscard]] QString applicationFolder() const override { return folder_; }
    void setMainWindowState(MainWindowState state) override;
    void changeClock(const ClockChange &change, QObject *receiver, ClockChangeDone done) override;

    // Writes the question down ("ask <question>") and answers operatorSays, or, when that is empty,
    // waits for answerOperator().
    void askOperator(const QString &question, QObject *receiver, std::function<void(bool)> answer) override;
    bool answerOperator(bool yes);
    // Writes the question down as askOperator does and answers saveAnswer, or, when that is empty,
    // waits for answerSaveQuestion().
    void askToSave(const QString &question, QObject *receiver, std::function<void(SaveAnswer)> answer) override;
    bool answerSaveQuestion(SaveAnswer choice);
    // True while a question waits for its answer and whoever asked it still listens.
    [[nodiscard]] bool questionOpen() const { return waitingAnswer_ && questionReceiver_; }

    // Answers the change that waits (with deferClockAnswers); false when none waits.
    bool answerClockChange(const ClockChangeResult &result);
    // As the real setter does once its wait is over: tells the waiting change's caller that the
    // answer is late and may yet come; answerLate() then gives it. False when none waits.
    bool reportClockChangeLate();
    bool answerLate(const ClockChangeResult &result);

    QStringList calls;
    std::optional<SystemTime> clockSetTo;
    std::optional<std::int64_t> clockSteppedByNsecs;
    bool clockSetterSucceeds = true;
    QString clockRefusal = QStringLiteral("not permitted");
    bool deferClockAnswers = false;
    std::optional<bool> operatorSays = false;
    bool addressesOpen = true;
    std::optional<SaveAnswer> saveAnswer = SaveAnswer::Cancel;
    QStringList questions;
    MessageIcon lastIcon = MessageIcon::None;
    // What a minimise or restore does besides being written down: nothing in widget-free tests; the
    // window tests' environment applies it to the main window.
    std::function<void(MainWindowState)> onMainWindowState;

private:
    void applyClockChange(const ClockChange &change);

    QString folder_;
    QPointer<QObject> waitingReceiver_;
    ClockChangeDone waitingDone_;
    ClockChange waitingChange_;
    QPointer<QObject> questionReceiver_;
    std::function<void(bool)> waitingAnswer_;
    std::function<void(SaveAnswer)> waitingSaveAnswer_;
    QPointer<QObject> programReceiver_;
    std::function<void()> programEnded_;
};
