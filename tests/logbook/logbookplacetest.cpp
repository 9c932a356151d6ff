#include "log_book.h"
#include "scratch_user_data.h"
#include "store_fixture.h"
#include "test_environment.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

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

    // A portable copy in a folder the operator may only read, or an installed program with a log book
    // left beside it: that log book comes along to the user's data folder, and the original stays as
    // it was.
    void aLogBookBesideTheProgramIsCopiedOnFirstUse_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only portable folder") << true;
        QTest::newRow("installed tree") << false;
    }

    void aLogBookBesideTheProgramIsCopiedOnFirstUse()
    {
        QFETCH(bool, readOnly);
        const QDir prefix(env_->folder());
        QVERIFY(prefix.mkpath(QStringLiteral("usr/bin")));
        if (!readOnly)
            QVERIFY(prefix.mkpath(QStringLiteral("usr/share/sparvane")));
        const QString programFolder = prefix.filePath(QStringLiteral("usr/bin"));
        const QString original = QDir(programFolder).filePath(QStringLiteral("contacts.mdb"));
        QVERIFY(fixture::writeStore(original, {{"K1ABC", "Ann", "Boston", "14.205"}}));
        const QByteArray originalBytes = fixture::bytesOf(original);
        if (readOnly) {
            if (geteuid() == 0)
                QSKIP("file permissions do not bind the superuser; the suite's run as an ordinary user "
                      "makes this case, the installed tree the same copy here");
            QVERIFY(QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        setHost(std::make_unique<RecordingHostServices>(programFolder));
        const QString copy = QDir(userData_->path()).filePath(QStringLiteral("contacts.mdb"));

        LogBookWindow *hl = open();
        auto *list = hl->findChild<QComboBox *>(QStringLiteral("cboName"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemText(0), QStringLiteral("K1ABC"));
        QCOMPARE(hl->toolTip(),
            QStringLiteral("Log book file: %1\nCopied on this first use from %2, which is left as it was.")
                .arg(copy, original));
        // Work goes into the copy.
        hl->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("W1AW"));
        QTest::mouseClick(hl->findChild<QPushButton *>(QStringLiteral("cmdNew")), Qt::LeftButton);
        Forms::instance().unload(hl);
        QCOMPARE(fixture::readStore(copy).size(), 2);

        // Said once: the next opening uses the copy and says nothing more about it.
        hl = open();
        QCOMPARE(hl->toolTip(), QStringLiteral("Log book file: %1").arg(copy));
        QCOMPARE(hl->findChild<QComboBox *>(QStringLiteral("cboName"))->count(), 2);
        Forms::instance().unload(hl);

        QFile::setPermissions(
            programFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(fixture::bytesOf(original), originalBytes);
        QCOMPARE(QDir(programFolder).entryList(QDir::Files), QStringList {QStringLiteral("contacts.mdb")});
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
