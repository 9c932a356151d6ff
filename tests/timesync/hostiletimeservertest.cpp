#include "clickable_label.h"
#include "hostile_time_server.h"
#include "main_window.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_server_connection.h"
#include "time_sync_client.h"
#include "window_controls.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

using Server = HostileTimeServer;

const QByteArray Y2K = QByteArray::fromHex("BC17C200");
constexpr qint64 MiB = 1024 * 1024;

// Each of these servers sent something, so no hint follows: it does speak on port 37.
const QStringList TimedOut {QStringLiteral("   error received: Connection timed out"),
    QStringLiteral("   error received: 10060"), QStringLiteral("sockets closed")};
const QStringList Reset {QStringLiteral("   error received: Connection reset by peer"),
    QStringLiteral("   error received: 10054"), QStringLiteral("sockets closed")};
const QStringList NotValid {QStringLiteral("   closing connection"), QStringLiteral("   sockets closed"),
    QStringLiteral("Time passed not valid. Clock not synchronised")};

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The bytes the data lines report, added up.
qint64 reportedBytes(const QStringList &log)
{
    qint64 total = 0;
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("      data received:")))
            total += line.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    }
    return total;
}

// The last line an exchange writes, whatever its outcome.
bool endsAnExchange(const QString &line)
{
    return line == QLatin1String("sockets closed") || line.startsWith(QLatin1String("hint: "))
        || line == QLatin1String("Time passed not valid. Clock not synchronised")
        || line == QLatin1String("clock synchronized successfully.")
        || line == QLatin1String("SetSystemTime failed. Clock not synchronized");
}

// Watches the user-interface thread while an exchange runs: the longest wait between the ticks of a
// 20 ms timer, and the most memory in use.
class Watch
{
public:
    Watch()
        : baseline_(residentBytes())
        , peak_(baseline_)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            longestGap_ = std::max(longestGap_, sinceTick_.restart());
            peak_ = std::max(peak_, residentBytes());
        });
        sinceTick_.start();
        timer_.start();
    }

    [[nodiscard]] qint64 longestGapMs() const { return longestGap_; }
    [[nodiscard]] qint64 growth() const { return peak_ - baseline_; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestGap_ = 0;
    qint64 baseline_;
    qint64 peak_;
};

} // namespace

class HostileTimeServerTest : public QObject
{
    Q_OBJECT
private slots:
    void survivesAMisbehavingServer_data()
    {
        QTest::addColumn<Server::Plan>("plan");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<QStringList>("ending");
        QTest::addColumn<bool>("everyByteLogged"); // false where bytes are still on their way at the end
        QTest::addColumn<int>("singleBytes"); // where set, the log holds exactly this many "(1 bytes)" lines

        QTest::newRow("100 MB, then closes")
            << Server::Plan {Y2K, 100 * MiB, 64 * 1024, 0, Server::Ending::Close}
            << TimeServerConnection::DefaultTimeLimitMs << NotValid << true << -1;
        QTest::newRow("streams without end")
            << Server::Plan {Y2K, -1, 64 * 1024, 0, Server::Ending::Close} << 2500 << TimedOut << false << -1;
        QTest::newRow("one byte a second")
            << Server::Plan {Y2K, 4, 1, 1000, Server::Ending::Close} << 2500 << TimedOut << false << -1;
        QTest::newRow("2 of 4 bytes, then resets")
            << Server::Plan {Y2K, 2, 2, 100, Server::Ending::Reset} << 2500 << Reset << true << -1;
        // A reply that is whole counts for nothing when the server does not close it properly.
        QTest::newRow("4 bytes, then resets")
            << Server::Plan {Y2K, 4, 4, 100, Server::Ending::Reset} << 2500 << Reset << true << -1;
        // More arrivals than a burst, each far slower than the log's pace: a line for every one.
        QTest::newRow("12 single bytes 0.3 s apart")
            << Server::Plan {Y2K + Y2K + Y2K, 12, 1, 300, Server::Ending::Close}
            << TimeServerConnection::DefaultTimeLimitMs << NotValid << true << 12;
        QTest::newRow("4 bytes, never closes")
            << Server::Plan {Y2K, 4, 4, 0, Server::Ending::StayOpen} << 1000 << TimedOut << true << -1;
    }
    void survivesAMisbehavingServer()
    {
        QFETCH(Server::Plan, plan);
        QFETCH(int, timeLimitMs);
        QFETCH(QStringList, ending);
        QFETCH(bool, everyByteLogged);
        QFETCH(int, singleBytes);
        TestEnvironment env;
        Server server(plan);
        QVERIFY(server.port() != 0);
        MainWindow *window = loadMainWindow();
        QTest::mouseClick(control<ClickableLabel>(window, "Image3"), Qt::LeftButton);
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        TimeSyncClient *client = syncSession().timeClient();
        client->setServerPort(server.port());
        client->connection()->setTimeLimit(timeLimitMs);
        // The program's own kind of loop runs the exchange, as it would in use, until its last line.
        QEventLoop loop;
        connect(client, &TimeSyncClient::lineLogged, &loop, [&loop](const QString &line) {
            if (endsAnExchange(line))
                loop.quit();
        });
        QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
        QElapsedTimer duration;
        duration.start();
        Watch watch;

        QTest::mouseClick(control<QPushButton>(window, "Command5"), Qt::LeftButton);
        loop.exec();

        const qint64 elapsedMs = duration.elapsed();
        server.finish();
        QStringList log;
        for (int i = 0; i < control<QListWidget>(window, "List1")->count(); ++i)
            log << control<QListWidget>(window, "List1")->item(i)->text();
        qInfo().noquote() << QStringLiteral("%1 lines, %2 bytes sent, %3 logged, RSS growth %4 KiB, "
                                            "longest event-loop gap %5 ms, %6 ms")
                                 .arg(log.size())
                                 .arg(server.sent())
                                 .arg(reportedBytes(log))
                                 .arg(watch.growth() / 1024)
                                 .arg(watch.longestGapMs())
                                 .arg(elapsedMs);
        QVERIFY2(log.size() > 3 + ending.size(), qPrintable(log.join(QLatin1Char('|'))));
        QCOMPARE(log.mid(0, 3),
            (QStringList {QStringLiteral("target: 127.0.0.1"), QStringLiteral("opening connection"),
                QStringLiteral("   winsock connection made")}));
        QCOMPARE(log.mid(log.size() - ending.size()), ending);
        // Everything between is data lines: one per arrival while they come no faster than the log's
        // pace, and never more than a burst and one per interval (with room for a timer that fires a
        // little early).
        const QStringList arrivals = log.mid(3, log.size() - 3 - ending.size());
        for (const QString &line : arrivals)
            QVERIFY2(line.startsWith(QLatin1String("      data received:     (")), qPrintable(line));
        const qint64 intervals = elapsedMs / (TimeSyncClient::DataLineIntervalMs * 9 / 10);
        QVERIFY2(arrivals.size() <= TimeSyncClient::DataLinesInBurst + intervals + 1,
            qPrintable(QString::number(arrivals.size())));
        if (singleBytes >= 0)
            QCOMPARE(
                arrivals, QStringList(singleBytes, QStringLiteral("      data received:     (1 bytes)")));
        if (everyByteLogged)
            QCOMPARE(reportedBytes(log), server.sent());
        else
            QVERIFY(reportedBytes(log) <= server.sent());
        QCOMPARE(client->connection()->state(), TimeServerConnection::State::Closed);
        QVERIFY(client->serverReply().size() <= TimeSyncClient::KeptReplyBytes);
        QVERIFY(env.host().calls.isEmpty());
        QVERIFY2(watch.longestGapMs() < 250, qPrintable(QString::number(watch.longestGapMs())));
        QVERIFY2(watch.growth() < 64 * MiB, qPrintable(QString::number(watch.growth())));
    }
};

QTEST_MAIN(HostileTimeServerTest)
#include "hostiletimeservertest.moc"
