#include "beacon_monitor_form.h"
#include "log_book.h"
#include "main_window.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_servers.h"
#include "wall_clock_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithEntryNineShownAndAutoSyncOn()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        QVERIFY(form && form->isVisible());
        QCOMPARE(Form1(), form);

        QStringList entries;
        for (int i = 0; i < form->Combo1->count(); ++i)
            entries << form->Combo1->itemText(i);
        QCOMPARE(entries.size(), 17);
        QCOMPARE(entries, timeServers());
        QCOMPARE(form->Combo1->currentText(), timeServers().at(8));

        QVERIFY(form->check1->isChecked());
        QVERIFY(form->Timer2->isActive());
        QCOMPARE(form->Timer2->interval(), 2000);
        QVERIFY(form->Timer1->isActive());

        QCOMPARE(form->windowTitle(), QStringLiteral("Sparvane"));
        QVERIFY(form->txtUTCTime->text().isEmpty());
        QCOMPARE(form->txtLocalTime->text(), QStringLiteral("7/16/2004 5:03:09 PM"));
        QCOMPARE(form->Text1->text(), QStringLiteral("N0CALL"));
    }

    void preciseChoiceIsRememberedAcrossRuns()
    {
        TestEnvironment env;
        const QSettings settings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
        MainWindow *form = loadMainWindow();
        auto *precise = form->findChild<QCheckBox *>(QStringLiteral("chkPrecise"));
        QVERIFY(precise);
        QCOMPARE(precise->text(), QStringLiteral("Precise (NTP)"));
        QVERIFY(!precise->isChecked()); // the Time protocol unless the operator asks
        QCOMPARE(syncSession().protocol(), SyncSession::Protocol::Time);

        form->Image3_Click();
        QVERIFY(precise->isVisible());
        QTest::mouseClick(precise, Qt::LeftButton);
        QCOMPARE(syncSession().protocol(), SyncSession::Protocol::Ntp);
        QCOMPARE(settings.value(QStringLiteral("sync/protocol")).toString(), QStringLiteral("ntp"));

        // The next run starts with the choice made.
        Forms::instance().reset();
        resetSyncSession();
        form = loadMainWindow();
        precise = form->findChild<QCheckBox *>(QStringLiteral("chkPrecise"));
        QVERIFY(precise->isChecked());
        QCOMPARE(syncSession().protocol(), SyncSession::Protocol::Ntp);

        form->Image3_Click();
        QTest::mouseClick(precise, Qt::LeftButton);
        QCOMPARE(settings.value(QStringLiteral("sync/protocol")).toString(), QStringLiteral("time"));
    }

    void tickShowsTheInjectedTime()
    {
        TestEnvironment env(QDateTime(QDate(2004, 7, 4), QTime(5, 3, 9), Qt::UTC));
        MainWindow *form = loadMainWindow();
        form->Timer1_Timer();
        QCOMPARE(form->txtLocalTime->text(), QStringLiteral("7/4/2004 5:03:09 AM"));
        QCOMPARE(form->txtUTCTime->text(), QStringLiteral("7/4/2004  05:03:09"));
        QCOMPARE(form->windowTitle(), QStringLiteral("05:03:09"));

        env.clock().advance(1000);
        form->showMinimized();
        form->Timer1_Timer();
        QCOMPARE(form->windowTitle(), QStringLiteral("05:03:10"));
    }

    void syncPanelWidensAndBackNarrows()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        const int narrow = form->frameGeometry().width();
        const int top = form->frameGeometry().top();
        QCOMPARE(narrow, 3120 / 15);

        form->List1->addItem(QStringLiteral("an old line"));
        form->Image3_Click();
        QCOMPARE(form->frameGeometry().width(), 6375 / 15);
        QCOMPARE(form->frameGeometry().top(), top);
        QCOMPARE(form->List1->count(), 2);
        QCOMPARE(form->List1->item(0)->text(), QStringLiteral("Select Time server above."));
        QCOMPARE(form->List1->item(1)->text(), QStringLiteral("Internet connection is required."));

        QTest::mouseClick(form->Command6, Qt::LeftButton);
        QCOMPARE(form->frameGeometry().width(), narrow);
        QCOMPARE(form->frameGeometry().top(), top);
        const int screenWidth = form->screen()->geometry().width();
        QCOMPARE(form->frameGeometry().left(), centredLeft(screenWidth, narrow));
    }

    void centringOnANarrowScreenGoesNegative_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("left");
        QTest::newRow("wide screen") << 1024 << 208 << 408;
        QTest::newRow("odd excess rounds half to even") << 1025 << 208 << 408;
        QTest::newRow("screen narrower than the wide window") << 400 << 425 << -12;
        QTest::newRow("screen narrower than the narrow window") << 200 << 208 << -4;
    }

    void centringOnANarrowScreenGoesNegative()
    {
        QFETCH(int, screen);
        QFETCH(int, window);
        QTEST(centredLeft(screen, window), "left");
    }

    void beaconMonitorButtonRestoresTheMonitorAndMinimisesEachTime()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        defineBeaconMonitor();
        form->Command9_Click();
        QPointer<FormWindow> monitor = Forms::instance().existing(QStringLiteral("Form3"));
        QVERIFY(monitor && monitor->isVisible());
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("minimise")});

        monitor->showMinimized();
        form->Command9_Click();
        QCOMPARE(Forms::instance().existing(QStringLiteral("Form3")), monitor.data());
        QVERIFY(!(monitor->windowState() & Qt::WindowMinimized));
        QCOMPARE(env.host().calls, (QStringList {QStringLiteral("minimise"), QStringLiteral("minimise")}));
    }

    void logBookButtonLeavesAnOpenLogBookAlone()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        defineLogBookWindow();
        form->Command11_Click();
        QPointer<FormWindow> logBook = Forms::instance().existing(QStringLiteral("HL"));
        QVERIFY(logBook && logBook->isVisible());
        logBook->showMinimized();

        form->Command11_Click();
        QCOMPARE(Forms::instance().existing(QStringLiteral("HL")), logBook.data());
        QVERIFY(logBook->windowState() & Qt::WindowMinimized);
        QCOMPARE(Forms::instance().loaded().size(), 2);
    }

    void closingTheMainWindowUnloadsEverything()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        QSignalSpy ended(&Forms::instance(), &Forms::allUnloaded);
        form->close();
        QVERIFY(Forms::instance().loaded().isEmpty());
        QCOMPARE(ended.count(), 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindowtest.moc"
