#include "log_book.h"
#include "scratch_user_data.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// Where the Log Book keeps its file: beside the program in a build folder, in the user's data folder
// when the program is installed; either way its tooltip names the file.
class LogBookPlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        userData_ = std::make_unique<ScratchUserData>();
    }
    void cleanup()
    {
        env_.reset();
        userData_.reset();
    }

    void buildFolderKeepsTheFileBesideTheProgram()
    {
        const QString path = QDir(env_->folder()).filePath(QStringLiteral("contacts.mdb"));
        LogBookWindow *hl = open();
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!QFileInfo::exists(userData_->path()));
        QCOMPARE(hl->toolTip(), QStringLiteral("Log book file: %1").arg(path));
    }

    void installedProgramKeepsTheFileInTheUserDataFolder()
    {
        const QDir prefix(env_->folder());
        QVERIFY(
            prefix.mkpath(QStringLiteral("usr/bin")) && prefix.mkpath(QStringLiteral("usr/share/sparvane")));
        setHost(std::make_unique<RecordingHostServices>(prefix.filePath(QStringLiteral("usr/bin"))));
        const QString path = QDir(userData_->path()).filePath(QStringLiteral("contacts.mdb"));
        LogBookWindow *hl = open();
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!QFileInfo::exists(prefix.filePath(QStringLiteral("usr/bin/contacts.mdb"))));
        QCOMPARE(hl->toolTip(), QStringLiteral("Log book file: %1").arg(path));
    }

private:
    static LogBookWindow *open()
    {
        defineLogBookWindow();
        return qobject_cast<LogBookWindow *>(Forms::instance().Load(LogBookWindow::Name));
    }

    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<ScratchUserData> userData_;
};

QTEST_MAIN(LogBookPlaceTest)
#include "logbookplacetest.moc"
