#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// What a program the test started printed and how it ended; status -1 when it crashed or ran past
// the 30 s it is given.
struct ProgramRun
{
    int status = -1;
    QByteArray out;
    QByteArray errors;
};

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
    ProgramRun run;
    if (!process.waitForFinished(30'000)) {
        process.kill();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}
