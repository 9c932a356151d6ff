#include "auxiliary_windows.h"
#include "credits_window.h"
#include "design_fonts.h"
#include "main_window.h"
#include "map_window.h"
#include "rendering.h"
#include "test_environment.h"
#include "window_controls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// The credits window and the two map windows, opened from the main window's buttons.
class AuxiliaryWindowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    MainWindow *main_ = nullptr;

    QPushButton *mainButton(const char *name) { return main_->findChild<QPushButton *>(QLatin1String(name)); }
    QStringList &calls() { return env_->host().calls; }

    static int windowsNamed(const QString &name)
    {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                ++count;
        return count;
    }
    static bool centred(QWidget *window)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return std::abs(window->frameGeometry().center().x() - screen.center().x()) <= 1
            && std::abs(window->frameGeometry().center().y() - screen.center().y()) <= 1;
    }

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        loadMainWindow();
        defineAuxiliaryWindows();
        main_ = Form1();
        calls().clear();
    }
    void cleanup()
    {
        main_ = nullptr;
        env_.reset();
    }

    void creditsOpenBesideTheMainWindowAndCloseWithTheirButton()
    {
        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        auto *credits = qobject_cast<CreditsWindow *>(Forms::instance().existing(CreditsWindow::Name));
        QVERIFY(credits && credits->isVisible());
        QVERIFY(Forms::instance().isLoaded(CreditsWindow::Name));
        QVERIFY(calls().isEmpty()); // the main window keeps its state
        QVERIFY(!main_->isMinimized());
        // The button that opened the box keeps the focus, never the hidden "Synchronize Time"; the
        // box holds its own.
        QCOMPARE(main_->focusWidget(), mainButton("Command8"));
        QCOMPARE(credits->focusWidget(), credits);

        QVERIFY(credits->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(credits->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(credits->size(), QSize(177, 81));
        QCOMPARE(control<QLabel>(credits, "Image1")->geometry(), QRect(-1, 0, 178, 81));
        QVERIFY(!control<QLabel>(credits, "Image1")->pixmap().isNull());
        QVERIFY(control<QLabel>(credits, "Image1")->hasScaledContents());
        QVERIFY(centred(credits));
        QCOMPARE(control<QLabel>(credits, "Label1")->text().count(QLatin1Char('\n')), 2);
        QVERIFY(control<QLabel>(credits, "Label1")->text().contains(QStringLiteral("Sparvane")));
        QVERIFY(control<QLabel>(credits, "Label2")->text().isEmpty());
        // The focus sink lies below the window's area.
        QVERIFY(!credits->rect().intersects(control<QPushButton>(credits, "Command2")->geometry()));

        QPointer<CreditsWindow> first(credits);
        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        QCOMPARE(Forms::instance().existing(CreditsWindow::Name), first.data());
        QCOMPARE(windowsNamed(QStringLiteral("Form2")), 1);

        QTest::mouseClick(credits->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        QVERIFY(!Forms::instance().isLoaded(CreditsWindow::Name));
        QVERIFY(!Forms::instance().existing(CreditsWindow::Name));
        QTRY_VERIFY(first.isNull());
        QVERIFY(Forms::instance().isLoaded(MainWindow::Name));

        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        QVERIFY(Forms::instance().isLoaded(CreditsWindow::Name));
    }

    void questionMarkBringsTheOpenCreditsBackToTheFront()
    {
        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        auto *credits = qobject_cast<CreditsWindow *>(Forms::instance().existing(CreditsWindow::Name));
        QVERIFY(credits);
        QTRY_COMPARE(QApplication::activeWindow(), credits);

        // A click on the main window puts it in front of the box, which has no title bar or
        // taskbar button to come back by.
        main_->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main_);

        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        QCOMPARE(Forms::instance().existing(CreditsWindow::Name), credits);
        QTRY_COMPARE(QApplication::activeWindow(), credits);
        QCOMPARE(QApplication::focusWidget(), credits);
    }

    void creditsTextAndButtonAreBold()
    {
        registerBundledFonts();
        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        auto *credits = qobject_cast<CreditsWindow *>(Forms::instance().existing(CreditsWindow::Name));
        QVERIFY(credits);
        for (QWidget *control : {static_cast<QWidget *>(control<QLabel>(credits, "Label1")),
                 static_cast<QWidget *>(control<QPushButton>(credits, "Command1"))}) {
            const QFont font = control->font();
            QVERIFY(font.bold());
            const QString sample = QStringLiteral("Return to program");
            QVERIFY2(
                rendering::inkOf(font, sample) > 1.2 * rendering::inkOf(rendering::regular(font), sample),
                qPrintable(control->objectName() + QStringLiteral(" draws its bold like regular")));
        }
    }

    void mapOpensOnceAndTheMainWindowIsMinimisedEachTime_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<QColor>("back");
        QTest::newRow("T") << "Command12"
                           << "Form4"
                           << "Texas Map" << QSize(565, 460) << QRect(1, 1, 563, 458)
                           << QColor(0x40, 0x40, 0x40);
        QTest::newRow("G") << "Command13"
                           << "Form5"
                           << "US Grid Square Map" << QSize(921, 594) << QRect(-14, -11, 955, 612)
                           << QColor(0x00, 0x00, 0x00);
    }
    void mapOpensOnceAndTheMainWindowIsMinimisedEachTime()
    {
        QFETCH(QString, button);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        QFETCH(QRect, picture);
        QFETCH(QColor, back);

        QTest::mouseClick(main_->findChild<QPushButton *>(button), Qt::LeftButton);
        auto *map = qobject_cast<MapWindow *>(Forms::instance().existing(form));
        QVERIFY(map && map->isVisible());
        QCOMPARE(calls(), QStringList(QStringLiteral("minimise")));
        QVERIFY(main_->isMinimized());
        QCOMPARE(main_->focusWidget(), main_->findChild<QPushButton *>(button));

        QCOMPARE(map->windowTitle(), caption);
        QCOMPARE(map->size(), client);
        QCOMPARE(map->minimumSize(), client);
        QCOMPARE(map->maximumSize(), client);
        QVERIFY(!map->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(map->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!map->windowIcon().isNull());
        QCOMPARE(map->palette().color(QPalette::Window), back);
        QVERIFY(centred(map));
        QCOMPARE(control<QLabel>(map, "Image1")->geometry(), picture);
        QCOMPARE(control<QLabel>(map, "Image1")->pixmap().size(), picture.size());
        QVERIFY(!control<QLabel>(map, "Image1")->hasScaledContents());

        // A second press with the map minimised: no second window, the map stays minimised.
        map->showMinimized();
        main_->setWindowState(Qt::WindowNoState);
        QPointer<MapWindow> first(map);
        QTest::mouseClick(main_->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(Forms::instance().existing(form), first.data());
        QCOMPARE(windowsNamed(form), 1);
        QVERIFY(first->isMinimized());
        QCOMPARE(calls(), QStringList({QStringLiteral("minimise"), QStringLiteral("minimise")}));
        QVERIFY(main_->isMinimized());

        // Closed with its close box it unloads; the main window, minimised for it, comes back with
        // the focus on the button that opened the map.
        QVERIFY(first->close());
        QVERIFY(!Forms::instance().isLoaded(form));
        QVERIFY(!main_->isMinimized());
        QCOMPARE(calls(), QStringList({"minimise", "minimise", "restore"}));
        QCOMPARE(main_->focusWidget(), main_->findChild<QPushButton *>(button));
        calls().clear();

        // Reopened, it is a fresh window, centred again.
        QTest::mouseClick(main_->findChild<QPushButton *>(button), Qt::LeftButton);
        FormWindow *again = Forms::instance().existing(form);
        QVERIFY(again && again != first.data() && again->isVisible());
        QVERIFY(centred(again));
        QTRY_VERIFY(first.isNull());

        // A main window the operator restored meanwhile is left as it is.
        main_->setWindowState(Qt::WindowNoState);
        calls().clear();
        QVERIFY(again->close());
        QCOMPARE(calls(), QStringList());
    }

    void bothMapsAndTheCreditsCloseWithTheMainWindow()
    {
        QTest::mouseClick(mainButton("Command8"), Qt::LeftButton);
        QTest::mouseClick(mainButton("Command12"), Qt::LeftButton);
        QTest::mouseClick(mainButton("Command13"), Qt::LeftButton);
        QCOMPARE(Forms::instance().loaded().size(), 4);
        main_->CloseAll();
        QVERIFY(Forms::instance().loaded().isEmpty());
    }
};

QTEST_MAIN(AuxiliaryWindowsTest)
#include "auxiliarywindowstest.moc"
