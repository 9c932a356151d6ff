#include "auto_sync.h"
#include "clickable_label.h"
#include "forms.h"
#include "main_window.h"
#include "scripted_time_server.h"
#include "server_etiquette.h"
#include "settings_writer.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_servers.h"
#include "time_sync_client.h"
#include "window_controls.h"
#include "zone_for_now.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Server = ScriptedTimeServer;
constexpr qint64 Hour = 3600 * 1000;

// The main window loaded against a local time server, its automatic sync on a clock the test moves,
// and a count of the exchanges it starts.
struct LoadedMainWindow
{
    explicit LoadedMainWindow(TestEnvironment &env)
        : env(env)
        , server({{Server::send(QByteArray::fromHex("BC17C200")), Server::close()}})
    {
        AutoSync::setDefaultClock([this] { return sinceBootMs; });
        // The daily sync asks twice, a spacing apart; the test need not wait the server's 4 s.
        serverEtiquette().setMinimumSpacingMs(50);
        load();
    }
    ~LoadedMainWindow() { AutoSync::setDefaultClock({}); }
    LoadedMainWindow(const LoadedMainWindow &) = delete;
    LoadedMainWindow &operator=(const LoadedMainWindow &) = delete;

    // Loads the main window, as at the program's start; the settings stay as the last run left them.
    void load()
    {
        window = loadMainWindow();
        // The local server is the one in use, as if the operator had chosen it; the panel shows it.
        syncSession().setServer(QStringLiteral("127.0.0.1"));
        buildDeferredControls(window);
        syncSession().timeClient()->setServerPort(server.port());
        exchanges = std::make_unique<QSignalSpy>(syncSession().timeClient(), &TimeSyncClient::logCleared);
    }

    // Closes the program and starts it again.
    void restart()
    {
        Forms::instance().reset();
        resetSyncSession();
        load();
    }

    // Time passes (the PC clock stands still, so the local server's time stays within the step
    // limit), and the timer fires as it would when its wait is over.
    void pass(qint64 ms)
    {
        sinceBootMs += ms;
        fire(window, "Timer2");
    }

    [[nodiscard]] QCheckBox *box() const { return control<QCheckBox>(window, "check1"); }
    [[nodiscard]] QTimer *timer() const { return control<QTimer>(window, "Timer2"); }

    TestEnvironment &env;
    Server server;
    qint64 sinceBootMs = 1'000'000;
    MainWindow *window = nullptr;
    std::unique_ptr<QSignalSpy> exchanges;
};

// The settings as they reach the disk: the program writes them off the UI thread.
QSettings settings()
{
    settingsWriter::flush();
    return QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
}

const QString ServerKey = QStringLiteral("sync/server");

} // namespace

class AutoSyncTest : public QObject
{
    Q_OBJECT
private slots:
    // Nothing is stored on a first start: the box ticked, entry 9 shown, the sync 24 hours on.
    void firstStartSynchronisesAfter24Hours()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        LoadedMainWindow f(env);
        QVERIFY(f.box()->isChecked());
        QVERIFY(f.timer()->isActive());
        QVERIFY(settings().childGroups().isEmpty());
        f.pass(24 * Hour - 1000);
        QCOMPARE(f.exchanges->count(), 0);
        f.pass(1000);
        QCOMPARE(f.exchanges->count(), 1);
        QCOMPARE(
            control<QListWidget>(f.window, "List1")->item(0)->text(), QStringLiteral("target: 127.0.0.1"));
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(f.env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:00:00")});
        // The next one is a day on again.
        QCOMPARE(f.window->autoSync().msUntilDue(), 24 * Hour);
        QVERIFY(f.timer()->isActive());
    }

    void tickingTheBoxDoesNotSynchroniseAtOnce()
    {
        TestEnvironment env;
        LoadedMainWindow f(env);
        f.box()->setChecked(false);
        QVERIFY(!f.timer()->isActive());
        f.box()->setChecked(true);
        f.pass(0);
        QCOMPARE(f.exchanges->count(), 0);
        QCOMPARE(f.window->autoSync().msUntilDue(), 24 * Hour);
    }

    // A laptop that sleeps stops the timer's wait as well as the monotonic clock: the timer wakes at
    // least every ten minutes and reads a clock that went on counting, so the sync comes soon after
    // the machine wakes from a sleep past its day.
    void syncsSoonAfterSleepingThroughTheDay()
    {
        TestEnvironment env;
        LoadedMainWindow f(env);
        QSignalSpy due(&f.window->autoSync(), &AutoSync::due);
        QCOMPARE(f.timer()->interval(), 10 * 60 * 1000);
        f.pass(20 * Hour);
        QCOMPARE(due.count(), 0);
        QCOMPARE(f.timer()->interval(), 10 * 60 * 1000);
        f.pass(4 * Hour - 5 * 60 * 1000);
        QCOMPARE(f.timer()->interval(), 5 * 60 * 1000);

        f.pass(25 * Hour); // asleep, then the first wake
        QCOMPARE(due.count(), 1);
        QCOMPARE(f.exchanges->count(), 1);
        QCOMPARE(f.window->autoSync().msUntilDue(), 24 * Hour);
    }

    // Nobody watches the 24-hour sync: a server far off is logged and the clock is left alone.
    void automaticSyncNeverStepsFar()
    {
        TestEnvironment env; // the PC clock reads 2004, the server 2000
        LoadedMainWindow f(env);
        f.env.host().operatorSays = true;
        f.pass(24 * Hour);
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("Step refused. Clock not synchronized"));
        QVERIFY(syncSession().lines().contains(QStringLiteral(
            "   an automatic sync never steps the clock by more than 1000 s; a sync by hand asks first")));
        QVERIFY(f.env.host().calls.isEmpty());
        QVERIFY(f.env.host().questions.isEmpty());
        QVERIFY(!settings().contains(QStringLiteral("sync/lastSuccess")));
    }

    // A daily sync that fails (every one here) is tried again 1, 4 and 12 hours later, each wait
    // after the try before, then a day on; a sync that sets the clock ends the tries.
    void failedDailySyncIsTriedAgainAfter1And4And12Hours()
    {
        TestEnvironment env; // the PC clock reads 2004, the server 2000: too far for a daily sync
        LoadedMainWindow f(env);
        serverEtiquette().setMinimumSpacingMs(0); // hours pass on the test's clock, not on the server's
        const auto failedTry = [&f] {
            QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("Step refused. Clock not synchronized"));
            // What follows the exchange's last line is queued; it runs now.
            QCoreApplication::sendPostedEvents(&f.window->autoSync(), QEvent::MetaCall);
        };
        const QList<qint64> waits {24 * Hour, 1 * Hour, 4 * Hour, 12 * Hour, 24 * Hour, 1 * Hour};
        for (qsizetype i = 0; i + 1 < waits.size(); ++i) {
            f.pass(waits.at(i) - 1000);
            QCOMPARE(f.exchanges->count(), i);
            f.pass(1000);
            QCOMPARE(f.exchanges->count(), i + 1);
            failedTry();
            QCOMPARE(f.window->autoSync().msUntilDue(), waits.at(i + 1));
        }
        f.pass(1 * Hour);
        failedTry();
        QCOMPARE(f.window->autoSync().msUntilDue(), 4 * Hour);

        // The operator's sync sets the clock: the next daily one is a day on, and when it fails, the
        // first retry comes an hour later again.
        f.env.host().operatorSays = true;
        QTest::mouseClick(control<QPushButton>(f.window, "Command5"), Qt::LeftButton);
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(f.window->autoSync().msUntilDue(), 24 * Hour);
        f.pass(24 * Hour);
        failedTry();
        QCOMPARE(f.exchanges->count(), 8);
        QCOMPARE(f.window->autoSync().msUntilDue(), 1 * Hour);
    }

    void untickingPausesTheCountWithoutResettingIt()
    {
        TestEnvironment env;
        LoadedMainWindow f(env);
        f.pass(10 * Hour);
        f.box()->setChecked(false);
        QVERIFY(!f.timer()->isActive());
        f.pass(5 * Hour); // five hours with the box empty
        QCOMPARE(f.window->autoSync().msUntilDue(), 14 * Hour);
        f.box()->setChecked(true);
        QVERIFY(f.timer()->isActive());
        f.pass(14 * Hour - 1000);
        QCOMPARE(f.exchanges->count(), 0);
        f.pass(1000);
        QCOMPARE(f.exchanges->count(), 1);
    }

    // The day runs from the last sync that set the clock, whoever started it.
    void successfulSyncByHandStartsTheDayAgain()
    {
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        LoadedMainWindow f(env);
        f.pass(10 * Hour);
        QTest::mouseClick(control<QPushButton>(f.window, "Command5"), Qt::LeftButton);
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(f.window->autoSync().msUntilDue(), 24 * Hour);
        f.pass(24 * Hour - 1000);
        QCOMPARE(f.exchanges->count(), 1);
        f.pass(1000);
        QCOMPARE(f.exchanges->count(), 2);
    }

    // The day may end while the operator's own exchange is under way: that exchange runs to its end
    // rather than being dropped. If it set the clock, it is the day's sync; if not, the daily one
    // starts then.
    void dailySyncWaitsForTheExchangeUnderWay_data()
    {
        QTest::addColumn<bool>("clockSet");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<int>("exchanges");
        const QString refused = QStringLiteral("SetSystemTime failed. Clock not synchronized");
        QTest::newRow("the operator's sync sets the clock")
            << true << QStringLiteral("clock synchronized successfully.") << 1;
        QTest::newRow("the setter refuses") << false << refused << 2;
    }
    void dailySyncWaitsForTheExchangeUnderWay()
    {
        QFETCH(bool, clockSet);
        QFETCH(QString, lastLine);
        QFETCH(int, exchanges);
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        LoadedMainWindow f(env);
        f.env.host().deferClockAnswers = true;
        f.pass(24 * Hour - 1000);
        QTest::mouseClick(control<QPushButton>(f.window, "Command5"), Qt::LeftButton);
        QTRY_COMPARE(f.env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:00:00")});

        // The day ends while the clock setter has yet to answer the operator's exchange.
        f.pass(1000);
        f.pass(10 * 60 * 1000);
        QCOMPARE(f.exchanges->count(), 1);
        QVERIFY(syncSession().busy());

        const ClockChangeResult answer = clockSet
            ? ClockChangeResult::done()
            : ClockChangeResult::refused(QStringLiteral("not permitted"));
        QVERIFY(f.env.host().answerClockChange(answer));
        QCOMPARE(syncSession().lines().filter(lastLine).size(), 1);
        QTRY_COMPARE(f.exchanges->count(), exchanges);
        QCoreApplication::processEvents();
        QCOMPARE(f.exchanges->count(), exchanges);
        QCOMPARE(f.window->autoSync().msUntilDue(), 24 * Hour);
        if (clockSet)
            QCOMPARE(syncSession().lastLine(), lastLine);
        else
            QCOMPARE(syncSession().lines().value(0), QStringLiteral("target: 127.0.0.1"));
    }

    // Someone who starts the program every morning still gets a daily sync: the day counts from the
    // last sync, across runs, with the box and the server as the operator left them.
    void dayCountsFromTheLastSyncAcrossRestarts_data()
    {
        QTest::addColumn<qint64>("closedAfterMs");
        QTest::addColumn<qint64>("offForMs");
        QTest::addColumn<qint64>("dueInMs");
        QTest::newRow("restarted 10 h after the sync") << 2 * Hour << 8 * Hour << 14 * Hour;
        QTest::newRow("restarted the next morning") << 2 * Hour << 23 * Hour << AutoSync::StartDelayMs;
        QTest::newRow("restarted a week later") << Hour << 7 * 24 * Hour << AutoSync::StartDelayMs;
        QTest::newRow("clock set back since") << Hour << -3 * Hour << 24 * Hour;
    }
    void dayCountsFromTheLastSyncAcrossRestarts()
    {
        QFETCH(qint64, closedAfterMs);
        QFETCH(qint64, offForMs);
        QFETCH(qint64, dueInMs);
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        LoadedMainWindow f(env);
        QTest::mouseClick(control<QPushButton>(f.window, "Command5"), Qt::LeftButton);
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(settings().value(QStringLiteral("sync/lastSuccess")).toDateTime(), env.clock().now());
        f.pass(closedAfterMs);

        env.clock().advance(closedAfterMs + offForMs);
        f.restart();
        QCOMPARE(f.window->autoSync().msUntilDue(), dueInMs);
        QVERIFY(f.timer()->isActive());
        QVERIFY(f.box()->toolTip().contains(QStringLiteral("Next automatic sync: ")));
        f.pass(dueInMs - 1);
        QCOMPARE(f.exchanges->count(), 0);
        f.pass(1);
        QCOMPARE(f.exchanges->count(), 1);
    }

    void boxAndServerAreRememberedOnceTheOperatorChangesThem()
    {
        TestEnvironment env;
        LoadedMainWindow f(env);
        QTest::mouseClick(control<ClickableLabel>(f.window, "Image3"), Qt::LeftButton);
        QComboBox *servers = control<QComboBox>(f.window, "Combo1");
        servers->lineEdit()->clear();
        QTest::keyClicks(servers->lineEdit(), QStringLiteral("ntp.example.org"));
        QTest::mouseClick(f.box(), Qt::LeftButton);
        QVERIFY(!f.box()->isChecked());
        QCOMPARE(settings().value(QStringLiteral("sync/autoSync")), QVariant(false));
        QCOMPARE(settings().value(QStringLiteral("sync/server")).toString(), QStringLiteral("ntp.example.org"));

        Forms::instance().reset();
        resetSyncSession();
        MainWindow *window = loadMainWindow();
        QVERIFY(!control<QCheckBox>(window, "check1")->isChecked());
        QVERIFY(!control<QTimer>(window, "Timer2")->isActive());
        QCOMPARE(control<QComboBox>(window, "Combo1")->currentText(), QStringLiteral("ntp.example.org"));
        QCOMPARE(syncSession().server(), QStringLiteral("ntp.example.org"));
        QCOMPARE(control<QCheckBox>(window, "check1")->toolTip(),
            QStringLiteral("Sync clock every 24 hrs.\nAutomatic sync is off."));

        // A server picked from the list is remembered too.
        control<QComboBox>(window, "Combo1")->setCurrentIndex(3);
        emit control<QComboBox>(window, "Combo1")->activated(3);
        QCOMPARE(settings().value(QStringLiteral("sync/server")).toString(), timeServers().at(3));
    }

    // A name half typed in the server box is neither the daily sync's server nor the one kept for
    // the next run: the box's text is taken once the operator is done with it, and stored once.
    void serverIsTakenOnceTheOperatorIsDone_data()
    {
        QTest::addColumn<int>("doneKey"); // 0: the "Synchronize Time" button
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Tab to the next control") << int(Qt::Key_Tab);
        QTest::newRow("the next server in the list") << int(Qt::Key_Down);
        QTest::newRow("Synchronize Time") << 0;
    }
    void serverIsTakenOnceTheOperatorIsDone()
    {
        QFETCH(int, doneKey);
        TestEnvironment env(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        settings().setValue(ServerKey, QStringLiteral("127.0.0.1")); // chosen in an earlier run
        LoadedMainWindow f(env);
        QApplication::setActiveWindow(f.window);
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        QTest::mouseClick(control<ClickableLabel>(f.window, "Image3"), Qt::LeftButton);
        QComboBox *servers = control<QComboBox>(f.window, "Combo1");
        QLineEdit *box = servers->lineEdit();
        QCOMPARE(f.window->focusWidget(), servers);
        const QString typed = QStringLiteral("127.0.0.1:%1").arg(f.server.port());
        box->selectAll();
        QTest::keyClicks(box, typed.left(5));

        // The day ends while the operator is typing.
        f.pass(24 * Hour);
        QCOMPARE(f.exchanges->count(), 1);
        QCOMPARE(syncSession().lines().value(0), QStringLiteral("target: 127.0.0.1"));
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("clock synchronized successfully."));
        QCOMPARE(settings().value(ServerKey).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(box->text(), typed.left(5));

        QTest::keyClicks(box, typed.mid(5));
        QCOMPARE(syncSession().server(), QStringLiteral("127.0.0.1"));
        QCOMPARE(settings().value(ServerKey).toString(), QStringLiteral("127.0.0.1"));
        if (doneKey)
            QTest::keyClick(box, Qt::Key(doneKey));
        else
            QTest::mouseClick(control<QPushButton>(f.window, "Command5"), Qt::LeftButton);
        const QString taken = doneKey == Qt::Key_Down ? timeServers().at(1) : typed;
        QCOMPARE(syncSession().server(), taken);
        QCOMPARE(settings().value(ServerKey).toString(), taken);

        // Stored once: the focus leaving the box afterwards, the same choice still, stores nothing.
        settings().setValue(ServerKey, QStringLiteral("stored once"));
        servers->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!servers->hasFocus());
        QCOMPARE(settings().value(ServerKey).toString(), QStringLiteral("stored once"));
        QCOMPARE(syncSession().server(), taken);
    }

    // The tooltip says when the next sync is due, by the PC's local clock and regional forms.
    void tooltipSaysWhenTheNextSyncIsDue()
    {
        const ZoneForNow utc("UTC");
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        TestEnvironment env(QDateTime(QDate(2004, 7, 16), QTime(17, 3, 9), Qt::UTC));
        LoadedMainWindow f(env);
        QLocale::setDefault(before);
        f.pass(10 * Hour);
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), f.box()->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(f.box(), &tip);
        QCOMPARE(f.box()->toolTip(), QStringLiteral("Sync clock every 24 hrs.\nNext automatic sync: 7/17/2004 7:03 AM"));
    }
};

QTEST_MAIN(AutoSyncTest)
#include "autosynctest.moc"
