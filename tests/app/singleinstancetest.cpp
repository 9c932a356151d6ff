/*
 * Runs pairs of SingleInstance objects on one temporary runtime folder: the first claim() wins, a
 * later one fails, and the later one's askFirstToShow reports through its callback whether the
 * first was reached and emitted showAsked. PrivateBus gives a private session bus; a
 * QDBusConnection named "none" that was never opened stands for no bus.
 */
#include "private_bus.h"
#include "single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The first copy holds the runtime folder's lock; a later one is turned away and has the first
// show its window, over the session bus or, without one, the local socket.
class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void aLaterCopyHasTheFirstShowItsWindow_data()
    {
        QTest::addColumn<bool>("firstOnBus");
        QTest::addColumn<bool>("laterOnBus");
        QTest::newRow("session bus") << true << true;
        QTest::newRow("no bus") << false << false;
        // The mixed rows show the socket path works whichever copy lacks the bus.
        QTest::newRow("the later copy without the bus") << true << false;
        QTest::newRow("the first copy without the bus") << false << true;
    }
    void aLaterCopyHasTheFirstShowItsWindow()
    {
        QFETCH(bool, firstOnBus);
        QFETCH(bool, laterOnBus);
        QTemporaryDir runtime;
        PrivateBus bus;
        QVERIFY2(bus.isRunning(), qPrintable(bus.error()));
        const QDBusConnection none = QDBusConnection(QStringLiteral("none"));
        SingleInstance first(runtime.path(), firstOnBus ? bus.connect(QStringLiteral("first")) : none);
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &SingleInstance::showAsked);

        SingleInstance later(runtime.path(), laterOnBus ? bus.connect(QStringLiteral("later")) : none);
        QVERIFY(!later.claim());
        std::optional<bool> told;
        later.askFirstToShow([&](bool answer) { told = answer; });
        // The answer arrives asynchronously, so it is polled for.
        QTRY_VERIFY(told.has_value());
        QVERIFY(*told);
        QCOMPARE(shown.size(), 1);
    }

    void theLockGoesWithTheFirstCopy()
    {
        QTemporaryDir runtime;
        const QDBusConnection none = QDBusConnection(QStringLiteral("none"));
        {
            SingleInstance first(runtime.path(), none);
            QVERIFY(first.claim());
        }
        SingleInstance next(runtime.path(), none);
        QVERIFY(next.claim());
        // A later copy with nobody answering the lock's socket is told so.
        SingleInstance later(runtime.path(), none);
        QVERIFY(!later.claim());
        // With the socket file removed, nobody answers the later copy, so it gets false.
        QFile::remove(QDir(runtime.path()).filePath(QStringLiteral("sparvane.socket")));
        std::optional<bool> told;
        later.askFirstToShow([&](bool answer) { told = answer; });
        QTRY_VERIFY(told.has_value());
        QVERIFY(!*told);
    }

    void withoutARuntimeFolderEveryCopyRuns()
    {
        const QDBusConnection none = QDBusConnection(QStringLiteral("none"));
        // With an empty runtime path there is no lock to hold, so both claims succeed.
        SingleInstance first(QString(), none);
        SingleInstance second(QString(), none);
        QVERIFY(first.claim());
        QVERIFY(second.claim());
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "singleinstancetest.moc"
