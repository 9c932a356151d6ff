/*
 * Drives the real main window inside a test environment whose host records each desktop request
 * (minimise, open, start, restore, message) as a line of text. The tests click the link labels and
 * the grid-utility button and compare those lines. init builds a fresh environment and window for
 * each test, shows the sync panel so the e-mail link exists, and clears the record; cleanup tears
 * it all down. Host switches such as addressesOpen and endProgram let a test act out a missing
 * browser or a utility that exits.
 */
#include "clickable_label.h"
#include "lookup_address.h"
#include "main_window.h"
#include "test_environment.h"
#include "window_controls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The main window's link labels and the grid-square utility button.
class WebLinksTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    MainWindow *main_ = nullptr;

    // Returns a reference, so tests clear and read the host's record in place.
    QStringList &calls() { return env_->host().calls; }

    // Writes a tiny shell script and adds the owner's execute bit, so the file looks like a
    // runnable program to anything that searches for one.
    static void makeExecutable(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        loadMainWindow();
        main_ = Form1();
        QTest::mouseClick(control<ClickableLabel>(main_, "Image3"),
            Qt::LeftButton); // the e-mail link lies in the sync panel
        // Clearing after the setup click means each test sees only the requests its own clicks
        // make.
        calls().clear();
    }
    void cleanup()
    {
        main_ = nullptr;
        // The environment is rebuilt for each test, so host switches and settings from one test
        // never carry over.
        env_.reset();
    }

    void linkMinimisesBeforeOpening_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("address");
        QTest::newRow("dx spots") << "Label2"
                                  << "http://hamcall.net/dxspots";
        QTest::newRow("tropo forecast") << "Label4" << lookup::tropoForecastAddress();
        QTest::newRow("e-mail") << "Label7" << QStringLiteral("mailto:") + lookup::emailAddress();
        QTest::newRow("classifieds") << "Label8" << lookup::classifiedsAddress();
    }
    void linkMinimisesBeforeOpening()
    {
        QFETCH(QString, label);
        QFETCH(QString, address);
        auto *link = control<ClickableLabel>(main_, qPrintable(label));
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        // Order matters: the window is minimised before the address is handed over, and nothing
        // else is asked for.
        QCOMPARE(calls(), QStringList({QStringLiteral("minimise"), QStringLiteral("open ") + address}));
        QVERIFY(main_->isMinimized());
    }

    // Nothing takes the address: the window comes back with the focus on the control that acted,
    // and says so.
    void withoutABrowserTheWindowComesBackAndSaysSo_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("program");
        QTest::newRow("link") << "Label2" << "http://hamcall.net/dxspots" << "web browser";
        QTest::newRow("e-mail") << "Label7" << QStringLiteral("mailto:") + lookup::emailAddress() << "e-mail program";
        QTest::newRow("search") << "Command3" << "https://www.qrz.com/detail/N0CALL" << "web browser";
    }
    void withoutABrowserTheWindowComesBackAndSaysSo()
    {
        QFETCH(QString, control);
        QFETCH(QString, address);
        QFETCH(QString, program);
        // With this switch off the host refuses every open, so the click takes the failure path.
        env_->host().addressesOpen = false;
        auto *acting = ::control<QWidget>(main_, qPrintable(control));
        QTest::mouseClick(acting, Qt::LeftButton);
        QCOMPARE(calls().mid(0, 3),
            QStringList({QStringLiteral("minimise"), QStringLiteral("open ") + address, QStringLiteral("restore")}));
        // Exactly four calls: minimise, open, restore, then one message naming the address and the
        // kind of program.
        QCOMPARE(calls().size(), 4);
        QVERIFY2(calls().at(3).startsWith(QStringLiteral("message |Nothing on this computer could open ") + address)
                && calls().at(3).contains(program),
            qPrintable(calls().at(3)));
        QVERIFY(!main_->isMinimized());
        QCOMPARE(main_->focusWidget(), acting);
    }

    void windowComesBackWhenTheGridUtilityEnds()
    {
        QTest::mouseClick(main_->findChild<QPushButton *>(QStringLiteral("Command10")), Qt::LeftButton);
        QVERIFY(main_->isMinimized());
        // endProgram reports whether there was a started program to end; that program ending is
        // what brings the window back.
        QVERIFY(env_->host().endProgram());
        QVERIFY(!main_->isMinimized());
        QCOMPARE(calls().last(), QStringLiteral("restore"));
        QCOMPARE(main_->focusWidget(), main_->findChild<QPushButton *>(QStringLiteral("Command10")));
    }

    void linkCaptionsShowTheAddressesTheyOpen()
    {
        QCOMPARE(main_->findChild<ClickableLabel *>(QStringLiteral("Label8"))->text(),
            lookup::classifiedsAddress());
        QCOMPARE(
            control<ClickableLabel>(main_, "Label7")->text(), lookup::emailAddress());
    }

    // The utility is asked for by its full path in the program's folder, even when a file of that
    // name lies in the current folder; missing or not, the window is minimised after.
    void gridUtilityIsStartedFromTheProgramFolderOnly_data()
    {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::newRow("missing") << false;
        QTest::newRow("present") << true;
    }
    void gridUtilityIsStartedFromTheProgramFolderOnly()
    {
        QFETCH(bool, inProgramFolder);
        // mid(1) drops the leading backslash and leaves the bare file name.
        const QString name = lookup::gridUtilityFileName().mid(1);
        QTemporaryDir elsewhere;
        makeExecutable(QDir(elsewhere.path()).filePath(name));
        if (inProgramFolder)
            makeExecutable(QDir(env_->folder()).filePath(name));
        const QString previous = QDir::currentPath();
        // The current folder now holds an executable of the same name, so a start by relative name
        // would find the wrong file.
        QDir::setCurrent(elsewhere.path());

        QTest::mouseClick(main_->findChild<QPushButton *>(QStringLiteral("Command10")), Qt::LeftButton);
        // The folder is restored right after the click, before any check can return early and
        // leave the process in the temporary folder.
        QDir::setCurrent(previous);

        const QString expected = QDir::toNativeSeparators(QDir(env_->folder()).filePath(name));
        // In both rows, start comes before minimise, and the started path is the native absolute
        // path in the environment folder.
        QCOMPARE(calls(), QStringList({QStringLiteral("start ") + expected, QStringLiteral("minimise")}));
        QVERIFY(QFileInfo(expected).isAbsolute());
        QVERIFY(main_->isMinimized());
        // The button that acted keeps the focus.
        QCOMPARE(main_->focusWidget(), main_->findChild<QPushButton *>(QStringLiteral("Command10")));
    }
};

QTEST_MAIN(WebLinksTest)
#include "weblinkstest.moc"
