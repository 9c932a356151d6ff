#include "main_window.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

// The main window's "Locatron" button starts the grid-square utility that the build puts beside
// the program.
class GridUtilityButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void command10StartsTheUtilityBuiltBesideTheProgram()
    {
        TestEnvironment env;
        // The tests are built into the program's folder, so their own folder is the program's.
        const QString programFolder = QCoreApplication::applicationDirPath();
        auto host = std::make_unique<RecordingHostServices>(QDir::toNativeSeparators(programFolder));
        RecordingHostServices &recorder = *host;
        setHost(std::move(host));
        MainWindow *main = loadMainWindow();
        recorder.calls.clear();

        QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command10")), Qt::LeftButton);

#ifdef Q_OS_WIN
        const QString name = QStringLiteral("Locatron.exe");
#else
        const QString name = QStringLiteral("Locatron");
#endif
        const QString path = QDir::toNativeSeparators(QDir(programFolder).filePath(name));
        QCOMPARE(recorder.calls, QStringList({QStringLiteral("start ") + path, QStringLiteral("minimise")}));
        const QFileInfo utility(path);
        QVERIFY2(utility.isFile() && utility.isExecutable(), qPrintable(path));
        QCOMPARE(
            utility.canonicalFilePath(), QFileInfo(QStringLiteral(LOCATRON_PROGRAM)).canonicalFilePath());
    }
};

QTEST_MAIN(GridUtilityButtonTest)
#include "gridutilitybuttontest.moc"
