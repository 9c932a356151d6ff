#include "clickable_label.h"
#include "main_window.h"
#include "ntp_client.h"
#include "scripted_ntp_server.h"
#include "scripted_time_server.h"
#include "server_etiquette.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_sync_client.h"
#include "wall_clock.h"
#include "window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString Success = QStringLiteral("clock synchronized successfully.");

QStringList shownLog(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Counts the ticks of a 10 ms timer: while a clock change waits, the event loop must go on.
struct TickCounter
{
    TickCounter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { ++ticks; });
        timer.start();
    }
    QTimer timer;
    int ticks = 0;
};

// A server 250 ms ahead of the PC clock at every query.
QList<QByteArray> serverAheadBy250Ms(const QByteArray &request)
{
    const qint64 now = wallClock().nowNs();
    ScriptedNtpServer::Reply r;
    r.receiveNs = r.transmitNs = now + 250'000'000;
    return {ScriptedNtpServer::reply(request, r)};
}

} // namespace

// The one synchronisation the windows share: the protocol the operator chose runs from the main
// window's button, its lines reach the log, and a clock change awaiting an answer never stops the
// program.
class SyncSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void preciseSyncFromTheMainWindowStepsTheClock()
    {
        TestEnvironment env;
        ScriptedNtpServer server({serverAheadBy250Ms});
        MainWindow *window = loadMainWindow();
        QTest::mouseClick(control<ClickableLabel>(window, "Image3"), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QCheckBox *>(QStringLiteral("preciseCheckBox")), Qt::LeftButton);
        NtpClient *ntp = syncSession().ntpClient();
        ntp->setServerPort(server.port());
        ntp->setSampleCount(2);
        ntp->setSampleIntervalMs(20);
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));

        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Command5")), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(shownLog(control<QListWidget>(window, "List1"))
                                      .value(control<QListWidget>(window, "List1")->count() - 1),
            Success, 5000);
        QCOMPARE(server.requests(), 2);
        QCOMPARE(control<QListWidget>(window, "List1")->item(0)->text(), QStringLiteral("target: 127.0.0.1"));
        QVERIFY(env.host().clockSteppedByNsecs);
        // Loopback adds well under a millisecond of doubt to the 250 ms the server is ahead.
        QVERIFY2(qAbs(*env.host().clockSteppedByNsecs - 250'000'000) < 1'000'000,
            qPrintable(QString::number(*env.host().clockSteppedByNsecs)));
        QVERIFY(!env.host().clockSetTo);
        QVERIFY(syncSession().endedInSuccess());
    }

    // The check beside the sync: the same exchange, an offset line at the end, nothing set, and the
    // sign on the clock icon (amber for 250 ms) with the figures in the icon's tooltip.
    void checkClockMeasuresAndMarksTheIconWithoutSettingAnything()
    {
        TestEnvironment env(QDateTime::currentDateTimeUtc());
        // The two checks ask the same server one after the other; NIST's 4 s is not this server's.
        serverEtiquette().setMinimumSpacingMs(0);
        ScriptedNtpServer server({serverAheadBy250Ms});
        MainWindow *window = loadMainWindow();
        auto *sign = control<ClickableLabel>(window, "Image3")
                         ->findChild<QLabel *>(QStringLiteral("clockHealthSign"));
        QVERIFY(sign);
        QVERIFY(!sign->isVisibleTo(window)); // nothing measured: the window looks as it always did
        QCOMPARE(control<ClickableLabel>(window, "Image3")->toolTip(), QStringLiteral("Synchronize Time"));
        QTest::mouseClick(control<ClickableLabel>(window, "Image3"), Qt::LeftButton);
        NtpClient *ntp = syncSession().ntpClient();
        ntp->setServerPort(server.port());
        ntp->setSampleCount(1);
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));

        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("checkButton")), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(
            syncSession().lastLine().startsWith(QLatin1String("clock checked: offset +25")), 5000);
        QVERIFY2(syncSession().lastLine().endsWith(QLatin1String(" ms (this clock is behind), not set.")),
            qPrintable(syncSession().lastLine()));
        QCOMPARE(shownLog(control<QListWidget>(window, "List1")).last(), syncSession().lastLine());
        QVERIFY(env.host().calls.isEmpty());
        QVERIFY(sign->isVisibleTo(window));
        QVERIFY2(sign->styleSheet().contains(QLatin1String("#ffb000")), qPrintable(sign->styleSheet()));
        QVERIFY2(control<ClickableLabel>(window, "Image3")
                     ->toolTip()
                     .startsWith(QLatin1String("Synchronize Time\nLast offset +25")),
            qPrintable(control<ClickableLabel>(window, "Image3")->toolTip()));

        // A second check 12 minutes later gives the drift, in the log and the tooltip.
        env.clock().advance(12 * 60'000);
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("checkButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(syncSession().lastLine().startsWith(QLatin1String("clock checked:")), 8000);
        const QStringList lines = syncSession().lines();
        QVERIFY2(lines.value(lines.size() - 2).startsWith(QLatin1String("   drift ")),
            qPrintable(lines.join('\n')));
        QVERIFY2(control<ClickableLabel>(window, "Image3")->toolTip().contains(QLatin1String("\nDrift ")),
            qPrintable(control<ClickableLabel>(window, "Image3")->toolTip()));
        QVERIFY(env.host().calls.isEmpty());
    }

    void theProgramRunsOnWhileTheClockChangeWaitsAndTheLogSaysWhy()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(
            {{ScriptedTimeServer::send(QByteArray::fromHex("BC17C200")), ScriptedTimeServer::close()}});
        MainWindow *window = loadMainWindow();
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        syncSession().timeClient()->setServerPort(server.port());

        control<QPushButton>(window, "Command5")->click();
        QTRY_COMPARE(shownLog(control<QListWidget>(window, "List1"))
                         .value(control<QListWidget>(window, "List1")->count() - 1),
            QStringLiteral("      calling SetSystemTime"));
        // An authorisation prompt is open somewhere: the program keeps running meanwhile.
        TickCounter counter;
        QTest::qWait(200);
        QVERIFY2(counter.ticks >= 10, qPrintable(QString::number(counter.ticks)));
        QCOMPARE(control<QListWidget>(window, "List1")->count(), 7);

        QVERIFY(env.host().answerClockChange(ClockChangeResult::refused(QStringLiteral("not authorised"))));
        QCOMPARE(shownLog(control<QListWidget>(window, "List1")).mid(7),
            (QStringList {QStringLiteral("      clock not set: not authorised"),
                QStringLiteral("      the PC clock differs from the server by -30 s (whole seconds)"),
                QStringLiteral("SetSystemTime failed. Clock not synchronized")}));
        QVERIFY(!env.host().clockSetTo);
    }

    // While the clock change waits for its answer the exchange is not over: a periodic check, which
    // waits while the session is busy, must not start over and drop it.
    void aClockChangeThatWaitsKeepsTheSessionBusy()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(
            {{ScriptedTimeServer::send(QByteArray::fromHex("BC17C200")), ScriptedTimeServer::close()}});
        syncSession().setServer(QStringLiteral("127.0.0.1"));
        syncSession().timeClient()->setServerPort(server.port());
        syncSession().start();
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("      calling SetSystemTime"));
        QVERIFY(syncSession().busy());

        QVERIFY(env.host().answerClockChange(ClockChangeResult::done()));
        QCOMPARE(syncSession().lastLine(), Success);
        QVERIFY(!syncSession().busy());
    }

    void anAnswerForAnExchangeStartedOverIsDropped()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(
            {{ScriptedTimeServer::send(QByteArray::fromHex("BC17C200")), ScriptedTimeServer::close()}});
        SyncSession &session = syncSession();
        session.setServer(QStringLiteral("127.0.0.1"));
        session.timeClient()->setServerPort(server.port());
        session.start();
        QTRY_COMPARE(session.lastLine(), QStringLiteral("      calling SetSystemTime"));

        session.start(); // the operator tries again while the first answer is awaited
        QCOMPARE(session.lines().value(0), QStringLiteral("target: 127.0.0.1"));
        QVERIFY(env.host().answerClockChange(ClockChangeResult::done()));
        QVERIFY(!session.lines().contains(Success));
    }
};

QTEST_MAIN(SyncSessionTest)
#include "syncsessiontest.moc"
