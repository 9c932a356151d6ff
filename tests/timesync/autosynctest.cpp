#include "auto_sync.h"
#include "main_window.h"
#include "scripted_time_server.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_sync_client.h"
#include "window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Server = ScriptedTimeServer;

// The main window loaded against a local time server, and a count of the exchanges it starts.
struct LoadedMainWindow
{
    LoadedMainWindow()
        : server({{Server::send(QByteArray::fromHex("BC17C200")), Server::close()}})
    {
        window = loadMainWindow();
        control<QComboBox>(window, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        syncSession().timeClient()->setServerPort(server.port());
        exchanges = std::make_unique<QSignalSpy>(syncSession().timeClient(), &TimeSyncClient::logCleared);
    }

    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            fire(window, "Timer2");
    }

    TestEnvironment env;
    Server server;
    MainWindow *window = nullptr;
    std::unique_ptr<QSignalSpy> exchanges;
};

} // namespace

class AutoSyncTest : public QObject
{
    Q_OBJECT
private slots:
    void synchronisesOnEvery43200thCountedTick()
    {
        AutoSync sync;
        for (int round = 0; round < 2; ++round) {
            for (int i = 1; i < AutoSync::TicksPerSync; ++i)
                QVERIFY(!sync.tick(true));
            QVERIFY(sync.tick(true));
            QCOMPARE(sync.ticks(), 0);
        }
    }

    void countsOnlyTicksWithTheBoxTicked()
    {
        AutoSync sync;
        for (int i = 0; i < 100; ++i)
            QVERIFY(!sync.tick(i % 2 == 0));
        QCOMPARE(sync.ticks(), 50);
    }

    void tickingTheBoxDoesNotSynchroniseAtOnce()
    {
        LoadedMainWindow f;
        QVERIFY(control<QCheckBox>(f.window, "check1")->isChecked());
        QVERIFY(control<QTimer>(f.window, "Timer2")->isActive());
        QCOMPARE(control<QTimer>(f.window, "Timer2")->interval(), 2000);
        control<QCheckBox>(f.window, "check1")->setChecked(false);
        control<QCheckBox>(f.window, "check1")->setChecked(true);
        f.tick(1);
        QCOMPARE(f.exchanges->count(), 0);
        QCOMPARE(f.window->syncTicks(), 1);
    }

    void mainWindowSynchronisesAfter24HoursOfTicks()
    {
        LoadedMainWindow f;
        f.env.clock().set(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30), Qt::UTC));
        f.tick(AutoSync::TicksPerSync - 1);
        QCOMPARE(f.exchanges->count(), 0);
        f.tick(1);
        QCOMPARE(f.exchanges->count(), 1);
        QCOMPARE(f.window->syncTicks(), 0);
        QCOMPARE(
            control<QListWidget>(f.window, "List1")->item(0)->text(), QStringLiteral("target: 127.0.0.1"));
        QTRY_COMPARE(control<QListWidget>(f.window, "List1")->count(), 8);
        QCOMPARE(control<QListWidget>(f.window, "List1")->item(7)->text(),
            QStringLiteral("clock synchronized successfully."));
        QCOMPARE(f.env.host().calls, QStringList {QStringLiteral("settime 2000-01-01T00:00:00")});
    }

    // Nobody watches the 24-hour sync: a server far off is logged and the clock is left alone.
    void automaticSyncNeverStepsFar()
    {
        LoadedMainWindow f; // the PC clock reads 2004, the server 2000
        f.env.host().operatorSays = true;
        f.tick(AutoSync::TicksPerSync);
        QTRY_COMPARE(syncSession().lastLine(), QStringLiteral("Step refused. Clock not synchronized"));
        QVERIFY(syncSession().lines().contains(QStringLiteral(
            "   an automatic sync never steps the clock by more than 1000 s; a sync by hand asks first")));
        QVERIFY(f.env.host().calls.isEmpty());
        QVERIFY(f.env.host().questions.isEmpty());
    }

    void untickingPausesTheCountWithoutResettingIt()
    {
        LoadedMainWindow f;
        const int tenHours = 18'000;
        f.tick(tenHours);
        control<QCheckBox>(f.window, "check1")->setChecked(false);
        QVERIFY(!control<QTimer>(f.window, "Timer2")->isActive());
        f.tick(9'000); // five hours of ticks that find the box empty
        QCOMPARE(f.window->syncTicks(), tenHours);
        control<QCheckBox>(f.window, "check1")->setChecked(true);
        QVERIFY(control<QTimer>(f.window, "Timer2")->isActive());
        f.tick(AutoSync::TicksPerSync - tenHours - 1);
        QCOMPARE(f.exchanges->count(), 0);
        f.tick(1);
        QCOMPARE(f.exchanges->count(), 1);
    }

    void manualSyncDoesNotMoveTheAutomaticOne()
    {
        LoadedMainWindow f;
        f.tick(1'000);
        QTest::mouseClick(control<QPushButton>(f.window, "Command5"), Qt::LeftButton);
        QCOMPARE(f.exchanges->count(), 1);
        QCOMPARE(f.window->syncTicks(), 1'000);
        f.tick(AutoSync::TicksPerSync - 1'000 - 1);
        QCOMPARE(f.exchanges->count(), 1);
        f.tick(1);
        QCOMPARE(f.exchanges->count(), 2);
    }
};

QTEST_MAIN(AutoSyncTest)
#include "autosynctest.moc"
