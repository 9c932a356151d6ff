#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Hamlib's rigctld serving its dummy rig (model 1, its PTT readable) on 127.0.0.1, on a free port, for the
// tests and the benchmarks. It can be killed and started again on the same port, as a rig server that dies
// and comes back; rigctl, run against it, reads what the rig is set to without the program's help.
class RigctldServer
{
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("rigctld")); }
    static QString client() { return QStandardPaths::findExecutable(QStringLiteral("rigctl")); }

    ~RigctldServer() { kill(); }

    // Starts rigctld (on the same port as before, when restarted) and waits until it accepts
    // connections; false, with the reason in error(), when it does not.
    bool start()
    {
        if (program().isEmpty())
            return failed(QStringLiteral("rigctld is not installed (libhamlib-utils)"));
        if (port_ == 0)
            port_ = freeTcpPort();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program(),
            {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-P"), QStringLiteral("RIG"),
                QStringLiteral("-T"), QStringLiteral("127.0.0.1"), QStringLiteral("-t"),
                QString::number(port_)});
        if (!process_.waitForStarted())
            return failed(QStringLiteral("rigctld did not start: ") + process_.errorString());
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
            if (probe.waitForConnected(100)) {
                probe.disconnectFromHost();
                return true;
            }
            if (process_.state() != QProcess::Running)
                break;
            QThread::msleep(20);
        }
        return failed(
            QStringLiteral("rigctld does not answer: ") + QString::fromLocal8Bit(process_.readAll()));
    }

    // Kills it outright, as a crash would.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
    }

    [[nodiscard]] quint16 port() const { return port_; }
    // "127.0.0.1:<port>": the port setting of Hamlib's network rig.
    [[nodiscard]] QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    [[nodiscard]] QString error() const { return error_; }

    // Sets the rig through rigctl (e.g. "F", "7030000"); false when rigctl fails.
    [[nodiscard]] bool tell(const QStringList &commands) const
    {
        QProcess rigctl;
        rigctl.start(client(),
            QStringList {QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"), address()}
                + commands);
        return rigctl.waitForFinished(10'000) && rigctl.exitStatus() == QProcess::NormalExit
            && rigctl.exitCode() == 0;
    }

    // rigctl's answers to the given commands (e.g. "f", "m", "t"), one line each, through its own
    // connection; empty when it fails.
    [[nodiscard]] QStringList ask(const QStringList &commands) const
    {
        QProcess rigctl;
        rigctl.start(client(),
            QStringList {QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"), address()}
                + commands);
        if (!rigctl.waitForFinished(10'000) || rigctl.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(rigctl.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    bool failed(const QString &why)
    {
        error_ = why;
        return false;
    }

    static quint16 freeTcpPort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
