#include "data_places.h"
#include "recording_host_services.h"
#include "scratch_user_data.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Where the program reads its data and keeps its log book: beside the executable in a build or
// portable folder, in <prefix>/share/sparvane and the user's data folder when installed.
class DataPlacesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        userData_ = std::make_unique<ScratchUserData>();
    }
    void cleanup()
    {
        setHost(nullptr);
        userData_.reset();
    }

    void buildFolderKeepsEverythingBesideTheProgram();
    void installedTreeReadsFromShareAndWritesToTheUserDataFolder();
    void fileBesideTheProgramComesFirst();
    void missingFileIsNamedBesideTheProgram();
    void movedTreeStillFindsItsData();
    void unwritableFolderKeepsTheLogBookInTheUserDataFolder();

private:
    // Makes the folder and, where given, a file in it; the program runs from `bin`.
    QString make(const QString &folder, const QString &file = QString())
    {
        const QString path = root_->filePath(folder);
        QDir().mkpath(path);
        if (!file.isEmpty()) {
            QFile out(QDir(path).filePath(file));
            if (!out.open(QIODevice::WriteOnly))
                return QString();
            out.write("0:00:00 4U1UN\r\n");
        }
        return path;
    }
    void runFrom(const QString &folder)
    {
        setHost(std::make_unique<RecordingHostServices>(QDir::toNativeSeparators(root_->filePath(folder))));
    }

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<ScratchUserData> userData_;
};

void DataPlacesTest::buildFolderKeepsEverythingBesideTheProgram()
{
    const QString bin = make(QStringLiteral("build/bin"), QStringLiteral("14.100.txt"));
    runFrom(QStringLiteral("build/bin"));
    QVERIFY(!runsFromInstalledTree());
    QCOMPARE(readOnlyDataFile(QStringLiteral("\\14.100.txt")), bin + QStringLiteral("/14.100.txt"));
    QCOMPARE(writableDataFile(QStringLiteral("\\contacts.mdb")), bin + QStringLiteral("/contacts.mdb"));
    QVERIFY(!QFileInfo::exists(userData_->path()));
}

void DataPlacesTest::installedTreeReadsFromShareAndWritesToTheUserDataFolder()
{
    make(QStringLiteral("usr/bin"));
    const QString share = make(QStringLiteral("usr/share/sparvane"), QStringLiteral("14.100.txt"));
    runFrom(QStringLiteral("usr/bin"));
    QVERIFY(runsFromInstalledTree());
    QCOMPARE(readOnlyDataFile(QStringLiteral("\\14.100.txt")), share + QStringLiteral("/14.100.txt"));
    // Root may write to usr/bin as well; the layout decides, not the permissions.
    QVERIFY(!QFileInfo::exists(userData_->path()));
    QCOMPARE(writableDataFile(QStringLiteral("\\contacts.mdb")),
        userData_->path() + QStringLiteral("/contacts.mdb"));
    QVERIFY(QFileInfo(userData_->path()).isDir());
    QVERIFY(userData_->path().endsWith(QStringLiteral("/Sparvane/Sparvane")));
}

void DataPlacesTest::fileBesideTheProgramComesFirst()
{
    const QString bin = make(QStringLiteral("usr/bin"), QStringLiteral("14.100.txt"));
    make(QStringLiteral("usr/share/sparvane"), QStringLiteral("14.100.txt"));
    runFrom(QStringLiteral("usr/bin"));
    QCOMPARE(readOnlyDataFile(QStringLiteral("\\14.100.txt")), bin + QStringLiteral("/14.100.txt"));
}

void DataPlacesTest::missingFileIsNamedBesideTheProgram()
{
    const QString bin = make(QStringLiteral("usr/bin"));
    make(QStringLiteral("usr/share/sparvane"));
    runFrom(QStringLiteral("usr/bin"));
    QCOMPARE(readOnlyDataFile(QStringLiteral("\\18.110.txt")), bin + QStringLiteral("/18.110.txt"));
}

void DataPlacesTest::movedTreeStillFindsItsData()
{
    make(QStringLiteral("usr/bin"));
    make(QStringLiteral("usr/share/sparvane"), QStringLiteral("14.100.txt"));
    QVERIFY(QDir(root_->path()).rename(QStringLiteral("usr"), QStringLiteral("opt")));
    runFrom(QStringLiteral("opt/bin"));
    QCOMPARE(readOnlyDataFile(QStringLiteral("\\14.100.txt")),
        root_->filePath(QStringLiteral("opt/share/sparvane/14.100.txt")));
}

void DataPlacesTest::unwritableFolderKeepsTheLogBookInTheUserDataFolder()
{
    const QString bin = make(QStringLiteral("portable"), QStringLiteral("14.100.txt"));
    QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (QFileInfo(bin).isWritable())
        QSKIP("this user may write to any folder");
    runFrom(QStringLiteral("portable"));
    QCOMPARE(readOnlyDataFile(QStringLiteral("\\14.100.txt")), bin + QStringLiteral("/14.100.txt"));
    QCOMPARE(writableDataFile(QStringLiteral("\\contacts.mdb")),
        userData_->path() + QStringLiteral("/contacts.mdb"));
}

QTEST_GUILESS_MAIN(DataPlacesTest)
#include "dataplacestest.moc"
