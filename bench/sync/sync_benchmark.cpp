// Times a clock synchronisation from "Synchronize Time" to "clock synchronized successfully."
// against a Time-protocol (RFC 868) server this benchmark runs on 127.0.0.1, side by side with
// Debian's `rdate -p` asking the same server. The program's clock setter only records.
// Run: sync_benchmark [rounds]      Prints "RESULT <key> <ms>" lines.
#include "bench_support.h"
#include "rfc868_server.h"

#include "forms.h"
#include "main_window.h"
#include "recording_host_services.h"
#include "server_etiquette.h"
#include "sync_session.h"
#include "time_sync_client.h"
#include "window_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

extern char **environ;

namespace {

// One run of `rdate -p -o <port> 127.0.0.1`, its output discarded; ms from spawn to exit, or a
// negative value when it failed.
double timeRdate(const QByteArray &rdate, quint16 port)
{
    const QByteArray portText = QByteArray::number(port);
    char *const args[] = {const_cast<char *>("rdate"), const_cast<char *>("-p"), const_cast<char *>("-o"),
        const_cast<char *>(portText.constData()), const_cast<char *>("127.0.0.1"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const qint64 start = bench::monotonicNs();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, rdate.constData(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(bench::monotonicNs() - start) / 1e6;
}

// One synchronisation through the main window; ms from the click to the success line, or a
// negative value when it did not succeed.
double timeProgram(MainWindow *main)
{
    QEventLoop wait;
    bool succeeded = false;
    const auto done
        = QObject::connect(syncSession().timeClient(), &TimeSyncClient::successLogged, &wait, [&] {
              succeeded = true;
              wait.quit();
          });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    const qint64 start = bench::monotonicNs();
    control<QPushButton>(main, "Command5")->click();
    if (!succeeded)
        wait.exec();
    const qint64 end = bench::monotonicNs();
    QObject::disconnect(done);
    return succeeded ? double(end - start) / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;

    QThread serverThread;
    // The server runs in a thread of its own, so it serves rdate while the benchmark waits for it.
    // Ten seconds ahead: a clock that agrees with its server is left alone, and every round is to
    // set it. The recording setter never moves the real clock, so it stays ten seconds behind.
    auto *server = new bench::Rfc868Server(10);
    server->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [server, &port] {
            server->listen(QHostAddress::LocalHost);
            port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);

    QTemporaryDir folder;
    // The bench's settings (the clock's record, the last sync) stay in its own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
    auto *host = new RecordingHostServices(folder.path());
    host->onMainWindowState = applyMainWindowState;
    setHost(std::unique_ptr<HostServices>(host));
    MainWindow *main = loadMainWindow();
    syncSession().timeClient()->setServerPort(port);
    // The bench's own server asks for no spacing: each round times the exchange, not the wait for
    // its turn.
    serverEtiquette().setMinimumSpacingMs(0);
    control<QComboBox>(main, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));

    const QByteArray rdate = QStandardPaths::findExecutable(QStringLiteral("rdate"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
            QStringLiteral("/bin")})
                                 .toLocal8Bit();
    std::vector<double> program, reference;
    bool failed = false;
    for (int round = 0; round < rounds + 1; ++round) { // the first round of each warms up
        const double ours = timeProgram(main);
        const double theirs = rdate.isEmpty() ? -1 : timeRdate(rdate, port);
        failed = failed || ours < 0;
        if (round == 0)
            continue;
        program.push_back(ours);
        if (theirs >= 0)
            reference.push_back(theirs);
    }
    bench::result("sync_ms", bench::median(program));
    if (!reference.empty())
        bench::result("sync_rdate_ms", bench::median(reference));
    else
        std::fprintf(stderr, "rdate not found or failing: no reference\n");

    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    const bool setterAsked = host->calls.size() >= rounds;
    Forms::instance().reset();
    return failed || !setterAsked ? 1 : 0;
}
