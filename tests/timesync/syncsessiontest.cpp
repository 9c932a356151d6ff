#include "clickable_label.h"
#include "clock_health.h"
#include "fake_timedated.h"
#include "platform_clock.h"
#include "private_bus.h"
#include "qt_host_services.h"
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

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QtEndian>

#include <cerrno>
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

// A Time server that answers 2000-01-01 00:00:00 UTC.
const QList<ScriptedTimeServer::Script> Year2000 {
    {ScriptedTimeServer::send(QByteArray::fromHex("BC17C200")), ScriptedTimeServer::close()}};

// The session's Time-protocol exchange with the server, started.
SyncSession &startTimeSync(const ScriptedTimeServer &server)
{
    SyncSession &session = syncSession();
    session.setServer(QStringLiteral("127.0.0.1"));
    session.timeClient()->setServerPort(server.port());
    session.start();
    return session;
}

// The main window with its sync panel open, on NTP when `precise`, whose exchanges ask twice.
MainWindow *openSyncPanel(bool precise)
{
    MainWindow *window = loadMainWindow();
    QTest::mouseClick(control<ClickableLabel>(window, "Image3"), Qt::LeftButton);
    if (precise)
        QTest::mouseClick(control<QCheckBox>(window, "preciseCheckBox"), Qt::LeftButton);
    syncSession().ntpClient()->setSampleCount(2);
    syncSession().ntpClient()->setSampleIntervalMs(20);
    return window;
}

// A server 250 ms ahead of the PC clock at every query.
QList<QByteArray> serverAheadBy250Ms(const QByteArray &request)
{
    const qint64 now = wallClock().nowNs();
    ScriptedNtpServer::Reply r;
    r.receiveNs = r.transmitNs = now + 250'000'000;
    return {ScriptedNtpServer::reply(request, r)};
}

// The colour of the dot on the clock icon, as painted at its centre.
QString paintedColour(QLabel *sign)
{
    const QImage painted = sign->grab().toImage();
    return painted.pixelColor(painted.width() / 2, painted.height() / 2).name();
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
        QTest::mouseClick(control<QCheckBox>(window, "preciseCheckBox"), Qt::LeftButton);
        NtpClient *ntp = syncSession().ntpClient();
        ntp->setServerPort(server.port());
        ntp->setSampleCount(2);
        ntp->setSampleIntervalMs(20);
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));

        QTest::mouseClick(control<QPushButton>(window, "Command5"), Qt::LeftButton);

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

        QTest::mouseClick(control<QPushButton>(window, "checkButton"), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(
            syncSession().lastLine().startsWith(QLatin1String("clock checked: offset +25")), 5000);
        QVERIFY2(syncSession().lastLine().endsWith(QLatin1String(" ms (this clock is behind), not set.")),
            qPrintable(syncSession().lastLine()));
        QCOMPARE(shownLog(control<QListWidget>(window, "List1")).last(), syncSession().lastLine());
        QVERIFY(env.host().calls.isEmpty());
        QVERIFY(sign->isVisibleTo(window));
        QCOMPARE(paintedColour(sign), QStringLiteral("#ffb000"));
        QVERIFY2(control<ClickableLabel>(window, "Image3")
                     ->toolTip()
                     .startsWith(QLatin1String("Synchronize Time\nLast offset +25")),
            qPrintable(control<ClickableLabel>(window, "Image3")->toolTip()));

        // A second check 12 minutes later gives the drift, in the log and the tooltip.
        env.clock().advance(12 * 60'000);
        QTest::mouseClick(control<QPushButton>(window, "checkButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(syncSession().lastLine().startsWith(QLatin1String("clock checked:")), 8000);
        const QStringList lines = syncSession().lines();
        QVERIFY2(lines.value(lines.size() - 2).startsWith(QLatin1String("   drift ")),
            qPrintable(lines.join('\n')));
        QVERIFY2(control<ClickableLabel>(window, "Image3")->toolTip().contains(QLatin1String("\nDrift ")),
            qPrintable(control<ClickableLabel>(window, "Image3")->toolTip()));
        QVERIFY(env.host().calls.isEmpty());
    }

    // Every measurement marks the icon, a sync's as well as a check's, whether the clock was set
    // from it or not; a Time-protocol setting is good only to a second, and the sign says so.
    void everySyncMarksTheIcon_data()
    {
        QTest::addColumn<bool>("precise");
        QTest::addColumn<bool>("setterSucceeds");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("tip");
        QTest::newRow("NTP, not set") << true << false << "#ffb000" << "Last offset +250.0 \u00B1 5.0 ms";
        QTest::newRow("NTP, set") << true << true << "#00c000" << "Last offset +0.0 \u00B1 5.0 ms";
        QTest::newRow("Time protocol, set") << false << true << "#3070e0" << "Last offset +0.0 \u00B1 500.0 ms";
    }
    void everySyncMarksTheIcon()
    {
        QFETCH(bool, precise);
        QFETCH(bool, setterSucceeds);
        QFETCH(QString, colour);
        QFETCH(QString, tip);
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().clockSetterSucceeds = setterSucceeds;
        serverEtiquette().setMinimumSpacingMs(0);
        ScriptedNtpServer ntp({serverAheadBy250Ms});
        ScriptedTimeServer time(Year2000);
        MainWindow *window = openSyncPanel(precise);
        syncSession().ntpClient()->setServerPort(ntp.port());
        syncSession().timeClient()->setServerPort(time.port());
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));

        QTest::mouseClick(control<QPushButton>(window, "Command5"), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(syncSession().lastLine() == Success
                || syncSession().lastLine().startsWith(QLatin1String("SetSystemTime failed")),
            5000);
        auto *sign = control<ClickableLabel>(window, "Image3")->findChild<QLabel *>(QStringLiteral("clockHealthSign"));
        QVERIFY(sign->isVisibleTo(window));
        QCOMPARE(paintedColour(sign), colour);
        QVERIFY2(control<ClickableLabel>(window, "Image3")->toolTip().contains(tip),
            qPrintable(control<ClickableLabel>(window, "Image3")->toolTip()));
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
        // A wait for the answer would hold the event loop until it comes, which is never here.
        TickCounter counter;
        QTRY_VERIFY2(counter.ticks >= 10, qPrintable(QString::number(counter.ticks)));
        QCOMPARE(control<QListWidget>(window, "List1")->count(), 7);

        QVERIFY(env.host().answerClockChange(ClockChangeResult::refused(QStringLiteral("not authorised"))));
        QCOMPARE(shownLog(control<QListWidget>(window, "List1")).mid(7),
            (QStringList {QStringLiteral("      clock not set: not authorised"),
                QStringLiteral("      the PC clock differs from the server by -29 s (whole seconds)"),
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

    // A server with no clock of its own answers all zero or all one bits: nothing is measured, so the
    // clock's record and its drift stay as they were.
    void aReplyOfNoTimeLeavesTheRecordAlone_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("zeros") << QByteArray::fromHex("00000000");
        QTest::newRow("ones") << QByteArray::fromHex("FFFFFFFF");
    }
    void aReplyOfNoTimeLeavesTheRecordAlone()
    {
        QFETCH(QByteArray, reply);
        TestEnvironment env(QDateTime(QDate(2026, 12, 14), QTime(3, 0), Qt::UTC));
        SyncSession &session = syncSession();
        session.health()->checked(-4 * 1'000'000, wallClock().now(), 1'000'000);
        ScriptedTimeServer server({{ScriptedTimeServer::send(reply), ScriptedTimeServer::close()}});
        startTimeSync(server);
        QTRY_COMPARE(session.lastLine(), QStringLiteral("Time passed not valid. Clock not synchronised"));
        QCOMPARE(session.health()->lastOffsetMs(), -4.0);
        QCOMPARE(session.health()->sign(wallClock().now()), ClockHealth::Sign::Good);
        QVERIFY(env.host().calls.isEmpty());
    }

    // A change the setter gave up waiting for may still be made: when it is, the log says so as a
    // late success, and the clock's record no longer vouches for the clock until it is measured.
    void aLateClockChangeIsLoggedAndTheRecordMeasuredAgain()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(Year2000);
        SyncSession &session = startTimeSync(server);
        QTRY_COMPARE(session.lastLine(), QStringLiteral("      calling SetSystemTime"));
        QVERIFY(env.host().reportClockChangeLate());
        QCOMPARE(session.lastLine(), QStringLiteral("SetSystemTime failed. Clock not synchronized"));
        QCOMPARE(session.health()->sign(wallClock().now()), ClockHealth::Sign::Poor); // 29.5 s ahead

        QVERIFY(env.host().answerLate(ClockChangeResult::done()));
        QCOMPARE(session.lastLine(),
            QStringLiteral("clock synchronized late: systemd-timedated applied the change after the wait; "
                           "measure again before going by it"));
        QCOMPARE(session.health()->sign(wallClock().now()), ClockHealth::Sign::Unknown);
        QVERIFY(env.host().clockSetTo);
    }

    // The server box takes a port after the host, as --check-clock does; a bad one is refused with
    // a line that says so, and nothing is asked.
    void theServerBoxTakesAPort_data()
    {
        QTest::addColumn<bool>("precise");
        QTest::addColumn<QString>("server"); // %1: the scripted server's port
        QTest::addColumn<QString>("last");
        QTest::newRow("Time protocol, host:port") << false << "127.0.0.1:%1" << Success;
        QTest::newRow("NTP, host:port") << true << "127.0.0.1:%1" << Success;
        QTest::newRow("NTP, check") << true << "check 127.0.0.1:%1" << "clock checked: offset +250";
        QTest::newRow("port 70000") << true << "127.0.0.1:70000" << "Server not valid. Clock not synchronised";
        QTest::newRow("no port after the colon")
            << false << "127.0.0.1:" << "Server not valid. Clock not synchronised";
    }
    void theServerBoxTakesAPort()
    {
        QFETCH(bool, precise);
        QFETCH(QString, server);
        QFETCH(QString, last);
        TestEnvironment env(QDateTime::currentDateTimeUtc());
        env.host().operatorSays.reset();
        serverEtiquette().setMinimumSpacingMs(0);
        ScriptedNtpServer ntp({serverAheadBy250Ms});
        ScriptedTimeServer time(Year2000);
        MainWindow *window = openSyncPanel(precise);
        const bool check = server.startsWith(QLatin1String("check "));
        const QString typed = QString(server).remove(QStringLiteral("check ")).arg(precise ? ntp.port() : time.port());
        control<QComboBox>(window, "Combo1")->setEditText(typed);

        QTest::mouseClick(
            window->findChild<QPushButton *>(check ? QStringLiteral("checkButton") : QStringLiteral("Command5")),
            Qt::LeftButton);

        if (!precise && !last.startsWith(QLatin1String("Server"))) {
            // The Time protocol's server is 2000-01-01: far off, so the operator is asked.
            QTRY_VERIFY(env.host().questionOpen());
            QVERIFY(env.host().answerOperator(true));
        }
        QTRY_VERIFY_WITH_TIMEOUT(syncSession().lastLine().startsWith(last), 5000);
        QCOMPARE(syncSession().lines().value(0), QStringLiteral("target: ") + typed);
        if (last.startsWith(QLatin1String("Server"))) {
            QVERIFY2(syncSession().lines().value(1).startsWith(QStringLiteral("   invalid server \"%1\"").arg(typed)),
                qPrintable(syncSession().lines().join('\n')));
            QCOMPARE(ntp.requests() + time.accepted(), 0);
        }
    }

    // While a step waits for its answer, a new sync, a check or the automatic sync measures nothing
    // that could be applied on top of it: the log says it waits, and the first step goes ahead.
    void aStepThatWaitsIsNotMeasuredAgain_data()
    {
        QTest::addColumn<int>("how"); // 0 sync by hand, 1 automatic sync, 2 check
        QTest::newRow("sync by hand") << 0;
        QTest::newRow("automatic sync") << 1;
        QTest::newRow("check") << 2;
    }
    void aStepThatWaitsIsNotMeasuredAgain()
    {
        QFETCH(int, how);
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(Year2000);
        SyncSession &session = startTimeSync(server);
        QTRY_COMPARE(session.lastLine(), QStringLiteral("      calling SetSystemTime"));

        if (how == 2)
            session.check();
        else
            session.start(how == 1 ? SyncTrigger::Automatic : SyncTrigger::Operator);

        QCOMPARE(session.lastLine(), SyncSession::WaitingLine);
        QCOMPARE(session.lines().value(0), QStringLiteral("target: 127.0.0.1"));
        QTest::qWait(50);
        QCOMPARE(server.accepted(), 1);
        QVERIFY(env.host().answerClockChange(ClockChangeResult::done()));
        QCOMPARE(session.lastLine(), Success);
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:00:00")});
    }

    // The Time protocol's answer is held as an offset from the moment it came: a Yes given later
    // sets the server's time as it is then, not as it was.
    void aTimeProtocolStepSetsTheTimeOfTheOperatorsYes_data()
    {
        QTest::addColumn<int>("answeredAfterSecs");
        QTest::addColumn<QString>("set");
        QTest::newRow("at once") << 0 << "settime 2000-01-01T00:00:00";
        QTest::newRow("30 s later") << 30 << "settime 2000-01-01T00:00:30";
    }
    void aTimeProtocolStepSetsTheTimeOfTheOperatorsYes()
    {
        QFETCH(int, answeredAfterSecs);
        QFETCH(QString, set);
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(2, 0, 0), Qt::UTC));
        env.host().operatorSays.reset();
        ScriptedTimeServer server(Year2000);
        SyncSession &session = startTimeSync(server);
        QTRY_VERIFY(env.host().questionOpen());

        env.clock().advance(answeredAfterSecs * 1000);
        QVERIFY(env.host().answerOperator(true));

        QCOMPARE(session.lastLine(), Success);
        QCOMPARE(env.host().calls, (QStringList {QStringLiteral("ask"), set}));
    }

    // Through the real window: a Time server 2000 s ahead, the operator's Yes some seconds later,
    // and timedated (a stand-in on a private bus) asked for the server's time as it is then.
    void aYesGivenSecondsLaterAsksTimedatedForTheServersTimeThen()
    {
        TestEnvironment env;
        env.useSystemClock();
        PrivateBus bus;
        QVERIFY2(bus.isRunning(), qPrintable(bus.error()));
        FakeTimedated timedated;
        QVERIFY(timedated.registerOn(bus.connect(QStringLiteral("timedated"))));
        // The real question box, and the real setter without the privilege to set the clock itself.
        struct WindowHost : RecordingHostServices
        {
            QtHostServices qt;
            TimedatedClock *setter = nullptr;
            void changeClock(const ClockChange &change, QObject *receiver, ClockChangeDone done) override
            {
                setter->change(change, receiver, std::move(done));
            }
            void askOperator(const QString &question, QObject *receiver, std::function<void(bool)> answer) override
            {
                qt.askOperator(question, receiver, std::move(answer));
            }
        };
        TimedatedClock setter(bus.connect(QStringLiteral("program")), [](const ClockChange &) { return EPERM; });
        auto host = std::make_unique<WindowHost>();
        host->setter = &setter;
        setHost(std::move(host));
        const qint64 serverSecs = QDateTime::currentSecsSinceEpoch() + 2000 + 2'208'988'800;
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(quint32(serverSecs), bytes.data());
        ScriptedTimeServer server({{ScriptedTimeServer::send(bytes), ScriptedTimeServer::close()}});
        MainWindow *window = loadMainWindow();
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        syncSession().timeClient()->setServerPort(server.port());

        control<QPushButton>(window, "Command5")->click();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) != nullptr);
        QTest::qWait(3000); // the operator reads the question
        box->button(QMessageBox::Yes)->click();

        QTRY_COMPARE(timedated.setTimeCalls.size(), 1);
        const FakeTimedated::SetTimeCall call = timedated.setTimeCalls.first();
        QVERIFY(call.relative);
        // The server counts whole seconds, so it was 1999 to 2000 s ahead when it answered, and is
        // still; its reply is read as the middle of its second, half a second on.
        QVERIFY2(call.usecs > 1'999'400'000 && call.usecs <= 2'000'550'000, qPrintable(QString::number(call.usecs)));
        QTRY_COMPARE(syncSession().lastLine(), Success);
    }

    // A dropped exchange (the window closes) takes its question off the screen, and an answer that
    // still comes does nothing.
    void aDroppedExchangeClosesItsQuestion()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(2, 0, 0), Qt::UTC));
        env.host().operatorSays.reset();
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(Year2000);
        SyncSession &session = startTimeSync(server);
        QTRY_VERIFY(env.host().questionOpen());

        session.stop();

        QVERIFY(!env.host().questionOpen());
        env.host().answerOperator(true);
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("ask")});
        QVERIFY(!session.lines().contains(Success));
        QVERIFY(!session.busy());
    }

    // After a clock change was answered late, a start over drops nothing that could still apply.
    void anAnswerForAnExchangeStartedOverIsDropped()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        env.host().deferClockAnswers = true;
        ScriptedTimeServer server(Year2000);
        SyncSession &session = startTimeSync(server);
        QTRY_COMPARE(session.lastLine(), QStringLiteral("      calling SetSystemTime"));

        session.stop(); // the main window closes while the answer is awaited
        QVERIFY(env.host().answerClockChange(ClockChangeResult::done()));
        QVERIFY(!session.lines().contains(Success));
    }
};

QTEST_MAIN(SyncSessionTest)
#include "syncsessiontest.moc"
