/*
 * Loads the main window under a TestEnvironment and looks up its controls by object name with
 * control<>(), then drives them with mouse and key events. The checks cover its state at start,
 * its date forms by region, the sync panel that is built on first opening and widens the window,
 * the colours of its shapes, the centring arithmetic, and the forms it opens. Local QTcpServers
 * stand in for time servers. State is shared through Forms::instance(), syncSession() and the
 * "Sparvane" QSettings, and settingsWriter::flush() must come before settings written off the UI
 * thread are read back.
 */
#include "beacon_monitor_form.h"
#include "clickable_label.h"
#include "clock_box.h"
#include "clock_display.h"
#include "control_builders.h"
#include "log_book.h"
#include "main_window.h"
#include "screen_placement.h"
#include "settings_writer.h"
#include "sync_session.h"
#include "test_environment.h"
#include "time_servers.h"
#include "time_sync_client.h"
#include "wall_clock_timer.h"
#include "window_controls.h"
#include "zone_for_now.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

QString lastLine(const QListWidget *log)
{
    // Gives an empty string for an empty log, so QTRY polling can begin before any line is
    // written.
    return log->count() == 0 ? QString() : log->item(log->count() - 1)->text();
}

// Whether a line of the log is in view from its top to its bottom (long lines run on to the right).
bool fullyShown(QListWidget *log, int row)
{
    // visualItemRect is in viewport coordinates, so a top at or below 0 and a bottom inside the
    // viewport mean the whole height is visible; only the vertical extent is checked.
    const QRect line = log->visualItemRect(log->item(row));
    return line.top() >= 0 && line.bottom() <= log->viewport()->rect().bottom();
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithEntryNineShownAndAutoSyncOn()
    {
        TestEnvironment env;
        // The daily sync counts on a clock that stands still here, so its wait reads whole.
        AutoSync::setDefaultClock([] { return qint64 {0}; });
        MainWindow *form = loadMainWindow();
        AutoSync::setDefaultClock({});
        QVERIFY(form && form->isVisible());
        // The global Form1() must return the same window that loadMainWindow returned.
        QCOMPARE(Form1(), form);

        QStringList entries;
        for (int i = 0; i < control<QComboBox>(form, "Combo1")->count(); ++i)
            entries << control<QComboBox>(form, "Combo1")->itemText(i);
        QCOMPARE(entries.size(), 17);
        QCOMPARE(entries, timeServers());
        // Index 8 is the ninth server in the list, the entry chosen at start when nothing is
        // remembered.
        QCOMPARE(control<QComboBox>(form, "Combo1")->currentText(), timeServers().at(8));

        QVERIFY(control<QCheckBox>(form, "check1")->isChecked());
        // With check1 on, Timer2, the daily sync, is running from the start.
        QVERIFY(control<QTimer>(form, "Timer2")->isActive());
        // Nothing remembered: the daily sync is a whole day away.
        QCOMPARE(form->autoSync().msUntilDue(), 24 * 3600 * 1000);
        QVERIFY(control<WallClockTimer>(form, "Timer1")->isActive());

        QCOMPARE(form->windowTitle(), QStringLiteral("Sparvane"));
        // The UTC box stays empty until Timer1 first fires, while the local box is filled at load.
        QVERIFY(control<ClockBox>(form, "txtUTCTime")->text().isEmpty());
        // In the PC's regional forms (localTimeBoxFollowsTheRegionsOrder checks them).
        QCOMPARE(control<ClockBox>(form, "txtLocalTime")->text(),
            localDateTimeText(env.clock().now(), clockFormat(regionalLocale())));
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("N0CALL"));
    }

    // The box writes the date in the order of the PC's region: 16 July is 7/16 in the United States,
    // 16.07. in Germany and 16/07 in Britain.
    void localTimeBoxFollowsTheRegionsOrder_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en_US") << "en_US"
                               << "7/16/2004 5:03:09 PM";
        QTest::newRow("de_DE") << "de_DE"
                               << "16.07.2004 17:03:09";
        QTest::newRow("en_GB") << "en_GB"
                               << "16/07/2004 17:03:09";
    }
    void localTimeBoxFollowsTheRegionsOrder()
    {
        QFETCH(QString, region);
        TestEnvironment env;
        // The region only needs to be in force while the form loads, because the form fixes its
        // format then. It is restored straight after, before the check, so other tests keep the
        // suite's locale.
        const QLocale before;
        QLocale::setDefault(QLocale(region));
        MainWindow *form = loadMainWindow();
        QLocale::setDefault(before);
        QTEST(control<ClockBox>(form, "txtLocalTime")->text(), "shown");
    }

    // The sync panel is built when it first opens; until then a sync uses the server it will show.
    void syncPanelIsBuiltWhenItFirstOpens()
    {
        TestEnvironment env;
        // The server is remembered before the load, so the session must use it even though the
        // panel that shows it has not been built yet.
        QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"))
            .setValue(QStringLiteral("sync/server"), QStringLiteral("ntp.example.org"));
        MainWindow *form = loadMainWindow();
        // Neither the server list nor the log exists before the panel opens.
        QVERIFY(!form->findChild<QComboBox *>());
        QVERIFY(!form->findChild<QListWidget *>());
        QCOMPARE(syncSession().server(), QStringLiteral("ntp.example.org"));

        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        auto *servers = form->findChild<QComboBox *>(QStringLiteral("Combo1"));
        QVERIFY(servers && servers->isVisible());
        QCOMPARE(servers->currentText(), QStringLiteral("ntp.example.org"));
        QCOMPARE(servers->count(), 17);
        auto *log = form->findChild<QListWidget *>(QStringLiteral("List1"));
        QVERIFY(log && log->isVisible());
        // The two lines are the panel's opening instructions, checked word for word in
        // syncPanelWidensAndBackNarrows.
        QCOMPARE(log->count(), 2);
        QCOMPARE(form->focusWidget(), servers);
        // Choosing another server from the list still uses it and remembers it.
        servers->setCurrentIndex(3);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would emit it.
        emit servers->activated(3);
        QCOMPARE(syncSession().server(), timeServers().at(3));
        settingsWriter::flush(); // written off the UI thread
        QCOMPARE(QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane")).value(QStringLiteral("sync/server")),
            QVariant(timeServers().at(3)));
    }

    void preciseChoiceIsRememberedAcrossRuns()
    {
        TestEnvironment env;
        const QSettings settings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
        MainWindow *form = loadMainWindow();
        auto *precise = control<QCheckBox>(form, "preciseCheckBox");
        QVERIFY(precise);
        QCOMPARE(precise->text(), QStringLiteral("Precise (NTP)"));
        // Unchecked at start with nothing remembered, so the plain Time protocol is used.
        QVERIFY(!precise->isChecked()); // the Time protocol unless the operator asks
        QCOMPARE(syncSession().protocol(), SyncSession::Protocol::Time);

        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QVERIFY(precise->isVisible());
        QTest::mouseClick(precise, Qt::LeftButton);
        QCOMPARE(syncSession().protocol(), SyncSession::Protocol::Ntp);
        QCOMPARE(settings.value(QStringLiteral("sync/protocol")).toString(), QStringLiteral("ntp"));

        // The next run starts with the choice made.
        Forms::instance().reset();
        resetSyncSession();
        form = loadMainWindow();
        precise = control<QCheckBox>(form, "preciseCheckBox");
        QVERIFY(precise->isChecked());
        QCOMPARE(syncSession().protocol(), SyncSession::Protocol::Ntp);

        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QTest::mouseClick(precise, Qt::LeftButton);
        // Unchecking writes "time" back, so the choice is remembered both ways.
        QCOMPARE(settings.value(QStringLiteral("sync/protocol")).toString(), QStringLiteral("time"));
    }

    void tickShowsTheInjectedTime()
    {
        // Worked out for a PC in UTC with the United States forms, where local and UTC texts differ
        // only in their forms.
        const ZoneForNow utc("UTC");
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        TestEnvironment env(QDateTime(QDate(2004, 7, 4), QTime(5, 3, 9), Qt::UTC));
        MainWindow *form = loadMainWindow();
        QLocale::setDefault(before);
        fire(form, "Timer1");
        QCOMPARE(control<ClockBox>(form, "txtLocalTime")->text(), QStringLiteral("7/4/2004 5:03:09 AM"));
        // The UTC box has its own fixed form, with two spaces before a zero-padded 24-hour time,
        // whatever the region.
        QCOMPARE(control<ClockBox>(form, "txtUTCTime")->text(), QStringLiteral("7/4/2004  05:03:09"));
        QCOMPARE(form->windowTitle(), QStringLiteral("05:03:09"));

        env.clock().advance(1000);
        // The title keeps showing the time after each tick even while the window is minimised:
        // 05:03:09 plus the 1000 ms advanced gives 05:03:10.
        form->showMinimized();
        fire(form, "Timer1");
        QCOMPARE(form->windowTitle(), QStringLiteral("05:03:10"));
    }

    void syncPanelWidensAndBackNarrows()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        // The inside is the designed width less the designed 45-twip borders, whatever frame the
        // window system draws around it.
        const int frame = form->frameGeometry().width() - form->width();
        const int top = form->frameGeometry().top();
        // Designed sizes are in twips, 15 to a pixel here: 3030 / 15 = 202 px narrow, and 6285 /
        // 15 = 419 px wide once the panel opens.
        QCOMPARE(form->width(), 3030 / 15);

        // The old line must be gone after opening, so opening the panel clears the log down to its
        // two instructions.
        control<QListWidget>(form, "List1")->addItem(QStringLiteral("an old line"));
        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QCOMPARE(form->width(), 6285 / 15);
        QCOMPARE(form->frameGeometry().width(), 6285 / 15 + frame);
        // Widening grows the window sideways only; its top stays put.
        QCOMPARE(form->frameGeometry().top(), top);
        QCOMPARE(control<QListWidget>(form, "List1")->count(), 2);
        QCOMPARE(control<QListWidget>(form, "List1")->item(0)->text(),
            QStringLiteral("Select Time server above."));
        QCOMPARE(control<QListWidget>(form, "List1")->item(1)->text(),
            QStringLiteral("Internet connection is required."));

        // Back is pressed twice. Each press must leave the narrow window centred again: for a 1024
        // px screen and a 202 + frame outer width, the left edge is centredLeft(1024, 202 +
        // frame).
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(control<QPushButton>(form, "Command6"), Qt::LeftButton);
            QCOMPARE(form->width(), 3030 / 15);
            QCOMPARE(form->frameGeometry().width(), 3030 / 15 + frame);
            QCOMPARE(form->frameGeometry().top(), top);
            const int screenWidth = form->screen()->geometry().width();
            QCOMPARE(form->frameGeometry().left(), centredLeft(screenWidth, 3030 / 15 + frame));
        }
    }

    void startsCentredWithItsFrame()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        const QRect screen = form->screen()->geometry();
        // The window system adds the frame some time after the window shows, so the test waits for
        // the frame before checking the centre.
        QTRY_VERIFY(form->frameGeometry().size() != form->size());
        // A tolerance of one pixel allows for halving odd sizes.
        QTRY_VERIFY(std::abs(form->frameGeometry().center().y() - screen.center().y()) <= 1);
        QVERIFY(std::abs(form->frameGeometry().center().x() - screen.center().x()) <= 1);
    }

    void shapesHaveTheirDesignedBorderAndFill_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("border");
        // An invalid QColor in this column means the shape has no fill, compared as std::nullopt.
        QTest::addColumn<QColor>("fill"); // invalid: none
        const QColor none;
        const QColor white(0xFF, 0xFF, 0xFF);
        const QColor lightGrey(0xE0, 0xE0, 0xE0);
        const QColor black(0x00, 0x00, 0x00);
        QTest::newRow("Shape3") << "Shape3" << white << none;
        QTest::newRow("Shape4") << "Shape4" << lightGrey << QColor(0x00, 0xC0, 0x00);
        QTest::newRow("Shape1") << "Shape1" << white << none;
        QTest::newRow("Shape8 around Log Book") << "Shape8" << lightGrey << black;
        QTest::newRow("Shape11 around QRZ") << "Shape11" << QColor(0x40, 0x40, 0x40) << none;
        QTest::newRow("Shape5 around Search") << "Shape5" << lightGrey << black;
        QTest::newRow("Shape10 around the monitor button") << "Shape10" << white << black;
        QTest::newRow("Shape2") << "Shape2" << white << none;
        QTest::newRow("Shape6 around Back") << "Shape6" << lightGrey << black;
        QTest::newRow("Shape7 around Synchronize Time") << "Shape7" << lightGrey << black;
        QTest::newRow("Shape9") << "Shape9" << white << none;
    }

    void shapesHaveTheirDesignedBorderAndFill()
    {
        QFETCH(QString, name);
        QFETCH(QColor, border);
        QFETCH(QColor, fill);
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        auto *shape = control<Shape>(form, qPrintable(name));
        QVERIFY(shape);
        QCOMPARE(shape->border(), std::optional<QColor>(border));
        QCOMPARE(shape->fill(), fill.isValid() ? std::optional<QColor>(fill) : std::nullopt);

        // And so they are drawn: the line on the edge, the fill just inside it.
        const QImage drawn = shape->grab().toImage();
        // Opposite corners carry the border, and pixel (1,1), just inside it, carries the fill
        // when there is one.
        QCOMPARE(drawn.pixelColor(0, 0), border);
        QCOMPARE(drawn.pixelColor(drawn.width() - 1, drawn.height() - 1), border);
        if (fill.isValid())
            QCOMPARE(drawn.pixelColor(1, 1), fill);
    }

    void enterInTheServerBoxUsesTheHostWithoutListingIt()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QLineEdit *typed = control<QComboBox>(form, "Combo1")->lineEdit();
        typed->selectAll();
        QTest::keyClicks(typed, QStringLiteral("myserver.example"));
        // An editable QComboBox adds typed text to its list on Return by default; the count
        // staying 17 and the list unchanged show that it doesn't here, while the text is still
        // used.
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(control<QComboBox>(form, "Combo1")->count(), 17);
        QStringList entries;
        for (int i = 0; i < control<QComboBox>(form, "Combo1")->count(); ++i)
            entries << control<QComboBox>(form, "Combo1")->itemText(i);
        QCOMPARE(entries, timeServers());
        QCOMPARE(control<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("myserver.example"));
    }

    void freewareNoteShowsAllItsLines()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QLabel *note = control<QLabel>(form, "Label9");
        QVERIFY(note);
        // Where the layout puts it, as wide as designed.
        QCOMPARE(note->pos(), QPoint(3420 / 15, 2040 / 15));
        QCOMPARE(note->width(), 2475 / 15);
        // A tall 1000 px room lets the word-wrapped text take the height it needs; that height
        // must fit in the label.
        const QRect needed = note->fontMetrics().boundingRect(QRect(0, 0, note->contentsRect().width(), 1000),
            Qt::TextWordWrap | Qt::AlignHCenter, note->text());
        QVERIFY2(needed.height() <= note->contentsRect().height(),
            qPrintable(QStringLiteral("needs %1 px, shows %2 px")
                           .arg(needed.height())
                           .arg(note->contentsRect().height())));
        // Still inside its frame.
        QVERIFY(control<Shape>(form, "Shape9")->geometry().contains(note->geometry()));
    }

    void failedSyncKeepsItsLastLineInView()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        syncSession().timeClient()->setServerPort(freePort);
        control<QComboBox>(form, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        QTest::mouseClick(control<QPushButton>(form, "Command5"), Qt::LeftButton);
        // The sync runs asynchronously; the failure is over once its last line, starting "hint: ",
        // appears.
        QTRY_VERIFY(lastLine(control<QListWidget>(form, "List1")).startsWith(QStringLiteral("hint: ")));
        // Six lines, more than the box shows at once: the first has gone up, the outcome is seen.
        QCOMPARE(control<QListWidget>(form, "List1")->count(), 6);
        QVERIFY(fullyShown(
            control<QListWidget>(form, "List1"), control<QListWidget>(form, "List1")->count() - 1));
        QVERIFY(!fullyShown(control<QListWidget>(form, "List1"), 0));
        // The hint is wider than the box: it wraps, whole, with no scrolling sideways.
        QListWidget *log = control<QListWidget>(form, "List1");
        const QRect hint = log->visualItemRect(log->item(log->count() - 1));
        // The hint is measured at the viewport's width; a height over one line means it must wrap.
        const QRect needed = log->fontMetrics().boundingRect(
            QRect(0, 0, log->viewport()->width(), 1000), Qt::TextWordWrap, lastLine(log));
        QVERIFY(needed.height() > log->fontMetrics().height());
        QVERIFY2(hint.height() >= needed.height() && hint.right() <= log->viewport()->rect().right(),
            qPrintable(QStringLiteral("%1x%2 for %3x%4")
                           .arg(hint.width())
                           .arg(hint.height())
                           .arg(needed.width())
                           .arg(needed.height())));
        // Wrapping, not sideways scrolling, is what keeps the long hint visible.
        QVERIFY(!log->horizontalScrollBar()->isVisible());
    }

    // A clock set, or one left alone because it already agrees with the server: either way the
    // exchange's last line goes to the top.
    void successLineIsScrolledUpAsFarAsTheLogGoes_data()
    {
        QTest::addColumn<int>("serverAheadSecs");
        QTest::addColumn<QString>("line");
        QTest::newRow("set") << 10 << "clock synchronized successfully.";
        QTest::newRow("agrees") << 0 << "the clock agrees with the server to within a second; not changed";
    }
    void successLineIsScrolledUpAsFarAsTheLogGoes()
    {
        QFETCH(int, serverAheadSecs);
        QFETCH(QString, line);
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The server answers the PC clock's own moment, in whatever zone the suite runs, or ahead of it.
        const qint64 now = env.clock().now().toSecsSinceEpoch() + serverAheadSecs;
        connect(&server, &QTcpServer::newConnection, &server, [&server, now] {
            QTcpSocket *peer = server.nextPendingConnection();
            // The Time protocol sends four big-endian bytes counting seconds from 1900, not 1970,
            // hence the offset added to the Unix seconds.
            const quint32 seconds = quint32(now + 2208988800LL);
            char reply[4];
            qToBigEndian(seconds, reply);
            peer->write(reply, 4);
            // The client gets the whole reply, and then the connection is closed.
            peer->disconnectFromHost();
        });
        syncSession().timeClient()->setServerPort(server.serverPort());
        control<QComboBox>(form, "Combo1")->setEditText(QStringLiteral("127.0.0.1"));
        QTest::mouseClick(control<QPushButton>(form, "Command5"), Qt::LeftButton);
        QTRY_COMPARE(lastLine(control<QListWidget>(form, "List1")), line);
        // The success line goes to the top as far as the scroll range allows; being the last line,
        // it stops at the end of the range, in full view.
        QListWidget *log = control<QListWidget>(form, "List1");
        QVERIFY(fullyShown(log, log->count() - 1));
        // The log is scrolled to the end of its range, and a maximum above 0 shows the log did
        // have more lines than fit.
        QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
        QVERIFY(log->verticalScrollBar()->maximum() > 0);
    }

    void centringOnANarrowScreenGoesNegative_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("left");
        // The left edge is half the spare width, rounded half to even: (1024-208)/2 = 408;
        // (1025-208)/2 = 408.5 gives 408; (400-425)/2 = -12.5 gives -12; (200-208)/2 = -4.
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
        // The monitor form is registered with Forms before its button can open it.
        defineBeaconMonitor();
        QTest::mouseClick(control<QPushButton>(form, "Command9"), Qt::LeftButton);
        QPointer<FormWindow> monitor = Forms::instance().existing(BeaconMonitor::Name);
        QVERIFY(monitor && monitor->isVisible());
        // Opening the monitor also asks the host to minimise, recorded as one "minimise" call.
        QCOMPARE(env.host().calls, QStringList {QStringLiteral("minimise")});

        // A second press brings back the same minimised monitor, with no new one made, and asks
        // for a minimise again.
        monitor->showMinimized();
        QTest::mouseClick(control<QPushButton>(form, "Command9"), Qt::LeftButton);
        QCOMPARE(Forms::instance().existing(BeaconMonitor::Name), monitor.data());
        QVERIFY(!(monitor->windowState() & Qt::WindowMinimized));
        QCOMPARE(env.host().calls, (QStringList {QStringLiteral("minimise"), QStringLiteral("minimise")}));
    }

    // The beacon monitor's "Time Sync." asks the server the operator typed last in the panel: the
    // way to the monitor leaves the box, and that takes the name.
    void monitorsTimeSyncAsksTheServerTypedInTheBox()
    {
        TestEnvironment env;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        MainWindow *form = loadMainWindow();
        defineBeaconMonitor();
        // The main window must be active for focus to leave the server box when the monitor opens,
        // since leaving the box is what takes the typed name.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::mouseClick(control<ClickableLabel>(form, "Image3"), Qt::LeftButton);
        QLineEdit *typed = control<QComboBox>(form, "Combo1")->lineEdit();
        typed->selectAll();
        // A host with ":port" points the sync at the local server.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        QTest::keyClicks(typed, host);
        QTest::mouseClick(control<QPushButton>(form, "Command9"), Qt::LeftButton);
        QPointer<FormWindow> monitor = Forms::instance().existing(BeaconMonitor::Name);
        QVERIFY(monitor && monitor->isVisible());
        // The monitor is made active before its button is clicked, as when an operator uses it.
        QApplication::setActiveWindow(monitor);
        QVERIFY(QTest::qWaitForWindowActive(monitor));
        QTest::mouseClick(control<QPushButton>(monitor, "Command3"), Qt::LeftButton);
        // The session's first line names the target, so it shows which server was asked.
        QCOMPARE(syncSession().lines().value(0), QStringLiteral("target: ") + host);
        settingsWriter::flush(); // written off the UI thread
        const QSettings settings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
        QCOMPARE(settings.value(QStringLiteral("sync/server")).toString(), host);
    }

    void logBookButtonLeavesAnOpenLogBookAlone()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        defineLogBookWindow();
        QTest::mouseClick(control<QPushButton>(form, "Command11"), Qt::LeftButton);
        QPointer<FormWindow> logBook = Forms::instance().existing(LogBookWindow::Name);
        QVERIFY(logBook && logBook->isVisible());
        // Unlike the monitor, a log book left minimised stays minimised when the button is pressed
        // again.
        logBook->showMinimized();

        QTest::mouseClick(control<QPushButton>(form, "Command11"), Qt::LeftButton);
        QCOMPARE(Forms::instance().existing(LogBookWindow::Name), logBook.data());
        QVERIFY(logBook->windowState() & Qt::WindowMinimized);
        // Only the main window and the one log book are loaded, so no second log book was made.
        QCOMPARE(Forms::instance().loaded().size(), 2);
    }

    void closingTheMainWindowUnloadsEverything()
    {
        TestEnvironment env;
        MainWindow *form = loadMainWindow();
        // Closing the main window must unload every form and emit allUnloaded exactly once.
        QSignalSpy ended(&Forms::instance(), &Forms::allUnloaded);
        form->close();
        QVERIFY(Forms::instance().loaded().isEmpty());
        QCOMPARE(ended.count(), 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindowtest.moc"
