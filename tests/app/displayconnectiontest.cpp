#include "program.h"

#include <QTest>

// What the program sets for the display connection before the QApplication makes it, and gives
// back once it is made.
class DisplayConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("QT_XCB_NO_MITSHM"); }
    void plainImagesForTheConnectionOnly();
    void theOperatorsOwnChoiceStands();
};

void DisplayConnectionTest::plainImagesForTheConnectionOnly()
{
    qunsetenv("QT_XCB_NO_MITSHM");
    prepareDisplayConnection();
    QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), QByteArray("1"));
    // A program started from this one, Locatron or a browser, finds the environment as it was.
    displayConnectionMade();
    QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
    displayConnectionMade();
    QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
}

void DisplayConnectionTest::theOperatorsOwnChoiceStands()
{
    qputenv("QT_XCB_NO_MITSHM", "");
    prepareDisplayConnection();
    displayConnectionMade();
    QVERIFY(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
    QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), QByteArray());
}

QTEST_GUILESS_MAIN(DisplayConnectionTest)
#include "displayconnectiontest.moc"
