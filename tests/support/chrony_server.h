#pragma once

#include "ntp_packet.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

// Debian's chronyd serving NTP on 127.0.0.1 from a private configuration in a temporary folder: a
// free port, no command port, no files outside the folder, and -x, so it never touches the clock it
// serves. It serves its own clock as stratum 8. For the tests and the benchmarks.
class ChronyServer
{
public:
    // The chronyd program, or an empty string when chrony is not installed.
    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("chronyd"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    }

    ~ChronyServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Starts chronyd and waits until it answers; false, with the reason in error(), when it does not.
    bool start()
    {
        const QString chronyd = program();
        if (chronyd.isEmpty())
            return failed(QStringLiteral("chronyd is not installed"));
        port_ = freeUdpPort();
        QFile conf(dir_.filePath(QStringLiteral("chrony.conf")));
        if (!dir_.isValid() || !conf.open(QIODevice::WriteOnly))
            return failed(QStringLiteral("cannot write the configuration"));
        conf.write(QStringLiteral("port %1\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\n"
                                  "cmdport 0\npidfile %2\n")
                       .arg(port_)
                       .arg(dir_.filePath(QStringLiteral("chronyd.pid")))
                       .toUtf8());
        conf.close();
        // As root it would drop to the _chrony user, who may not read the folder; as anyone else it
        // must be told not to insist on root.
        QStringList args {QStringLiteral("-x"), QStringLiteral("-d"), QStringLiteral("-f"), conf.fileName()};
        args << (geteuid() == 0 ? QStringList {QStringLiteral("-u"), QStringLiteral("root")}
                                : QStringList {QStringLiteral("-U")});
        process_.start(chronyd, args);
        if (!process_.waitForStarted())
            return failed(QStringLiteral("chronyd did not start: ") + process_.errorString());
        if (!answers())
            return failed(QStringLiteral("chronyd does not answer: ")
                + QString::fromLocal8Bit(process_.readAllStandardError()));
        return true;
    }

    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString error() const { return error_; }

private:
    bool failed(const QString &why)
    {
        error_ = why;
        return false;
    }

    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }

    // Asks until a reply comes, for up to 5 seconds.
    bool answers()
    {
        QUdpSocket socket;
        for (int attempt = 0; attempt < 50 && process_.state() == QProcess::Running; ++attempt) {
            socket.writeDatagram(NtpPacket::request(1), QHostAddress::LocalHost, port_);
            QEventLoop wait;
            QObject::connect(&socket, &QUdpSocket::readyRead, &wait, &QEventLoop::quit);
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
            if (socket.hasPendingDatagrams())
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
