/*
 * Drives the main window's call-sign search row through real mouse and key events and checks the
 * outside calls it makes, which the test environment records as strings in host().calls. Each test
 * starts from a fresh environment and window built in init, with the call list emptied, so a
 * test's expected list holds only what that test caused. The tests pin down the lookup address for
 * each engine, the refusal of blank input, which keys start a search, and the engine caption's
 * toggling.
 */
#include "clickable_label.h"
#include "lookup_address.h"
#include "main_window.h"
#include "test_environment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The main window's call-sign search row: the box, the engine selector and "Search".
class CallSignSearchTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    MainWindow *main_ = nullptr;

    // The three widgets are found by object name, so renaming them breaks every test; init fails
    // early if any is missing.
    QLineEdit *box() { return main_->findChild<QLineEdit *>(QStringLiteral("Text1")); }
    QPushButton *search() { return main_->findChild<QPushButton *>(QStringLiteral("Command3")); }
    ClickableLabel *engine() { return main_->findChild<ClickableLabel *>(QStringLiteral("Label10")); }
    QStringList &calls() { return env_->host().calls; }

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        loadMainWindow();
        main_ = Form1();
        QVERIFY(box() && search() && engine());
        // Clearing after the window loads drops anything recorded during start-up, so comparisons
        // below see only the test's own calls.
        calls().clear();
    }
    void cleanup()
    {
        main_ = nullptr;
        env_.reset();
    }

    void searchMinimisesThenOpensTheLookupPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        // The typed text goes into the address percent-encoded but otherwise untouched: case is
        // kept, "K5ABC/M" gives "K5ABC%2FM", and " K5 ABC " keeps its outer spaces as
        // "%20K5%20ABC%20".
        QTest::newRow("call sign") << "N0CALL"
                                   << "https://www.qrz.com/detail/N0CALL";
        QTest::newRow("small letters") << "k5abc"
                                       << "https://www.qrz.com/detail/k5abc";
        QTest::newRow("portable") << "K5ABC/M"
                                  << "https://www.qrz.com/detail/K5ABC%2FM";
        QTest::newRow("spaces kept as typed") << " K5 ABC "
                                              << "https://www.qrz.com/detail/%20K5%20ABC%20";
    }
    void searchMinimisesThenOpensTheLookupPage()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        box()->setText(typed);
        QTest::mouseClick(search(), Qt::LeftButton);
        // Order matters: the window is minimised before the page is opened.
        QCOMPARE(calls(), QStringList({QStringLiteral("minimise"), QStringLiteral("open ") + address}));
        QVERIFY(main_->isMinimized());
        QCOMPARE(box()->text(), typed);
    }

    void emptyBoxAsksForACallSignAndOpensNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        // Only spaces counts as empty, although spaces around a real call sign are kept.
        QTest::newRow("only spaces") << "   ";
    }
    void emptyBoxAsksForACallSignAndOpensNothing()
    {
        QFETCH(QString, typed);
        box()->setText(typed);
        QTest::mouseClick(search(), Qt::LeftButton);
        QCOMPARE(calls(),
            QStringList(QStringLiteral("message |You must enter a call sign...\r\nPress OK to continue.")));
        QCOMPARE(env_->host().lastIcon, HostServices::MessageIcon::Information);
        QVERIFY(!main_->isMinimized());
        // After the refusal the window stays up and focus goes back to the box for retyping.
        QCOMPARE(main_->focusWidget(), box());
    }

    void enterInTheBoxSearchesWhateverTheModifiers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Return with any modifier, and keypad Enter, all start the search.
        QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("shift enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("ctrl enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void enterInTheBoxSearchesWhateverTheModifiers()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        box()->setText(QStringLiteral("w5xyz"));
        QTest::keyClick(box(), Qt::Key(key), modifiers);
        QCOMPARE(calls(),
            QStringList(
                {QStringLiteral("minimise"), QStringLiteral("open https://www.qrz.com/detail/w5xyz")}));
    }

    void otherKeysOnlyType()
    {
        box()->clear();
        QTest::keyClicks(box(), QStringLiteral("K5"));
        QCOMPARE(box()->text(), QStringLiteral("K5"));
        QVERIFY(calls().isEmpty());
    }

    void doubleClickEmptiesTheBoxSoTheNextSearchIsRefused()
    {
        // A double-click clears the box, so the next search shows exactly one message and opens
        // nothing.
        QTest::mouseDClick(box(), Qt::LeftButton);
        QCOMPARE(box()->text(), QString());
        QTest::mouseClick(search(), Qt::LeftButton);
        QCOMPARE(calls().size(), 1);
        QVERIFY(calls().constFirst().startsWith(QStringLiteral("message |You must enter a call sign...")));
    }

    void engineCaptionChoosesTheServiceAndAlternates()
    {
        QCOMPARE(engine()->text(), QStringLiteral("QRZ"));
        QTest::mouseClick(engine(), Qt::LeftButton);
        QCOMPARE(engine()->text(), QStringLiteral("HamCall"));
        // The box is not set in this test, so the N0CALL in both expected addresses is what a
        // fresh window's box holds.
        QTest::mouseClick(search(), Qt::LeftButton);
        QCOMPARE(calls().last(), QStringLiteral("open https://hamcall.net/cgi-bin/do_hamcall?entry=N0CALL"));

        // A second click on the caption returns to QRZ, so the engine alternates between two
        // services.
        QTest::mouseClick(engine(), Qt::LeftButton);
        QCOMPARE(engine()->text(), QStringLiteral("QRZ"));
        QTest::mouseClick(search(), Qt::LeftButton);
        QCOMPARE(calls().last(), QStringLiteral("open https://www.qrz.com/detail/N0CALL"));
    }
};

QTEST_MAIN(CallSignSearchTest)
#include "callsignsearchtest.moc"
