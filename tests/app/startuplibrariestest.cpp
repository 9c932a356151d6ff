#include "audio_file.h"
#include "rig_models.h"
#include "sqlite_database.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The libraries that only the beacon monitor's rig, the hearing of the beacons and the log book use.
const QStringList WindowLibraries {QStringLiteral("libhamlib"), QStringLiteral("libpulse"),
    QStringLiteral("libsndfile"), QStringLiteral("libkissfft"), QStringLiteral("libsqlite3")};

// The files a process has mapped, as its /proc/PID/maps lists them.
QStringList mappedFiles(const QString &pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    const QStringList lines = QString::fromLocal8Bit(maps.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            files.append(line.mid(slash));
    }
    files.removeDuplicates();
    return files;
}

// Which of those files are the given libraries.
QStringList mappedAmong(const QStringList &files, const QStringList &libraries)
{
    QStringList found;
    for (const QString &file : files) {
        const QString name = file.section(QLatin1Char('/'), -1);
        for (const QString &library : libraries)
            if (name.startsWith(library + QLatin1Char('.')) || name.startsWith(library + QLatin1Char('-')))
                found.append(file);
    }
    return found;
}

} // namespace

// The clock alone pays for no window it has not opened: the rig, audio and log-book libraries are
// opened by the windows that use them, the first time they do.
class StartupLibrariesTest : public QObject
{
    Q_OBJECT

private slots:
    void theMainWindowAloneMapsNoWindowsLibraries();
    void eachLibraryIsOpenedWhenFirstUsed();
};

void StartupLibrariesTest::theMainWindowAloneMapsNoWindowsLibraries()
{
    // The program as the operator starts it, on a runtime folder and a home of its own; no session
    // bus, so a second copy tells it to show its window over the local socket.
    const QTemporaryDir home;
    const QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(SPARVANE_PROGRAM), {});
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    const auto stop = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished();
    });

    // Once the first copy listens, a second one asks it to show its window and ends with status 0
    // when it has answered from its event loop: its main window has been shown and painted by then.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("sparvane.socket"))), 20'000);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(SPARVANE_PROGRAM), {});
    QVERIFY(second.waitForFinished(20'000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    const QStringList files = mappedFiles(QString::number(first.processId()));
    // The maps were read: the window's own toolkit is there.
    QVERIFY(!mappedAmong(files, {QStringLiteral("libQt6Widgets")}).isEmpty());
    QCOMPARE(mappedAmong(files, WindowLibraries), QStringList());
}

void StartupLibrariesTest::eachLibraryIsOpenedWhenFirstUsed()
{
    const QString self = QStringLiteral("self");
    QCOMPARE(mappedAmong(mappedFiles(self), WindowLibraries), QStringList());

    QVERIFY(!rigModels().isEmpty());
    QCOMPARE(mappedAmong(mappedFiles(self), {QStringLiteral("libhamlib")}).size(), 1);

    SqliteDatabase memory(QStringLiteral(":memory:"), SqliteDatabase::OpenMode::NewFile);
    memory.execute("CREATE TABLE t (x INTEGER)");
    QCOMPARE(mappedAmong(mappedFiles(self), {QStringLiteral("libsqlite3")}).size(), 1);

    QByteArray noise(64, 'x');
    QBuffer notAudio(&noise);
    QVERIFY(notAudio.open(QIODevice::ReadOnly));
    AudioFileReader reader;
    QVERIFY(!reader.open(&notAudio, 0));
    QVERIFY2(reader.error().startsWith(QStringLiteral("not an audio file")), qPrintable(reader.error()));
    QCOMPARE(mappedAmong(mappedFiles(self), {QStringLiteral("libsndfile")}).size(), 1);
}

QTEST_GUILESS_MAIN(StartupLibrariesTest)
#include "startuplibrariestest.moc"
