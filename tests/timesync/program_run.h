#pragma once

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

// What a program the test started printed and how it ended; status -1 when it crashed or ran past
// the 30 s it is given.
struct ProgramRun
{
    int status = -1;
    QByteArray out;
    QByteArray errors;
};

inline constexpr int TimeLimitMs = 30'000;

// How a process the test started ended; one that is still running is killed.
inline ProgramRun endOf(QProcess &process)
{
    ProgramRun run;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.error() == QProcess::FailedToStart)
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// Runs `program` in `environment`; under libfaketime with the clock `offset` off (faketime -f) when
// an offset is given, with the monotonic clock left true so that time-outs still work.
inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
    QProcessEnvironment environment, const QString &offset = QString())
{
    QProcess process;
    environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    if (offset.isEmpty())
        process.start(program, arguments);
    else
        process.start(QStandardPaths::findExecutable(QStringLiteral("faketime")),
            QStringList {QStringLiteral("-f"), offset, program} + arguments);
    process.waitForFinished(TimeLimitMs);
    return endOf(process);
}

// The same as runProgram, without libfaketime, while this thread's event loop goes on: a server the
// test runs in it answers the program at once, as a real server would.
inline ProgramRun runProgramServedHere(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(TimeLimitMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return endOf(process);
}
