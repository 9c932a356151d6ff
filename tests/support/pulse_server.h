#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// A PulseAudio server of the test's own, in a runtime folder of its own, with one null sink whose
// monitor is a source to listen to. The test's process is pointed at it through PULSE_SERVER, so
// libpulse never reaches the operator's server; paplay plays recordings into the sink. It can be
// killed and started again on the same socket, as a sound server that dies and comes back.
class PulseServer
{
public:
    static inline const QString SinkName = QStringLiteral("beacons");
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")); }
    static QString player() { return QStandardPaths::findExecutable(QStringLiteral("paplay")); }
    static QString control() { return QStandardPaths::findExecutable(QStringLiteral("pactl")); }

    PulseServer()
    {
        // libpulse reads these when a context connects: this process talks to this server only.
        qputenv("PULSE_SERVER", address().toUtf8());
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(dir_.filePath(QStringLiteral("client.conf"))));
        QFile config(dir_.filePath(QStringLiteral("client.conf")));
        if (config.open(QIODevice::WriteOnly))
            config.write("autospawn = no\n");
    }
    ~PulseServer()
    {
        stopPlaying();
        kill();
    }
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // The null sink's monitor: the source the tests listen to.
    [[nodiscard]] static QString monitorSource() { return SinkName + QStringLiteral(".monitor"); }
    [[nodiscard]] QString address() const { return QStringLiteral("unix:") + socketPath(); }

    // Starts the server and waits until it answers; false with error() when it does not.
    bool start()
    {
        if (program().isEmpty() || player().isEmpty() || control().isEmpty())
            return failed(QStringLiteral("pulseaudio and pulseaudio-utils are not installed"));
        QFile::remove(socketPath());
        process_.setProcessEnvironment(environment());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program(),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socketPath(),
                QStringLiteral("--load=module-null-sink sink_name=") + SinkName});
        if (!process_.waitForStarted())
            return failed(QStringLiteral("pulseaudio did not start: ") + process_.errorString());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10'000) {
            if (process_.state() != QProcess::Running)
                break;
            if (QFile::exists(socketPath()) && pactl({QStringLiteral("info")}))
                return true;
            QThread::msleep(50);
        }
        return failed(QStringLiteral("pulseaudio does not answer: ") + QString::fromLocal8Bit(process_.readAll()));
    }

    // Kills it outright, as a crash would.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
    }

    // Runs pactl against the server; true when it succeeds.
    bool pactl(const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess run;
        run.setProcessEnvironment(environment());
        run.start(control(), arguments);
        const bool ok = run.waitForFinished(10'000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
        if (output)
            *output = run.readAllStandardOutput();
        return ok;
    }

    // Takes the null sink away (its monitor goes with it) and brings it back.
    bool removeSink() { return pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}); }
    bool addSink()
    {
        return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=") + SinkName});
    }

    // Plays a recording into the null sink, without waiting for it to end.
    bool play(const QString &file)
    {
        stopPlaying();
        player_.setProcessEnvironment(environment());
        player_.setProcessChannelMode(QProcess::MergedChannels);
        player_.start(player(), {QStringLiteral("--device=") + SinkName, file});
        return player_.waitForStarted();
    }
    void stopPlaying()
    {
        if (player_.state() == QProcess::NotRunning)
            return;
        player_.kill();
        player_.waitForFinished();
    }
    [[nodiscard]] bool playing() const { return player_.state() != QProcess::NotRunning; }

    [[nodiscard]] QString error() const { return error_; }

private:
    [[nodiscard]] QString socketPath() const { return dir_.filePath(QStringLiteral("native")); }
    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        environment.insert(QStringLiteral("HOME"), dir_.path());
        environment.insert(QStringLiteral("PULSE_SERVER"), address());
        environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), dir_.filePath(QStringLiteral("client.conf")));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }
    bool failed(const QString &why)
    {
        error_ = why;
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    QProcess player_;
    QString error_;
};
