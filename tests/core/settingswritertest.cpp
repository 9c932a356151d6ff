#include "settings_writer.h"
#include "user_settings.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class SettingsWriterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    [[nodiscard]] QString file() const { return userSettings().fileName(); }

private slots:
    void init()
    {
        settingsWriter::flush();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QTest::currentTestFunction()));
    }

    // What was written reads back at once, and reaches the file together, a moment later and not
    // from the thread that wrote it.
    void writesAwayFromTheCallerAndReadsBackAtOnce()
    {
        settingsWriter::write({{QStringLiteral("clock/a"), 1.5}, {QStringLiteral("clock/b"), QStringLiteral("x")}});
        settingsWriter::write({{QStringLiteral("clock/a"), 2.5}});
        QCOMPARE(settingsWriter::value(QStringLiteral("clock/a")).toDouble(), 2.5);
        QCOMPARE(settingsWriter::value(QStringLiteral("clock/b")).toString(), QStringLiteral("x"));
        QVERIFY(!QFileInfo::exists(file())); // nothing written on this thread

        QTRY_VERIFY(QFileInfo::exists(file()));
        QSettings onDisk(file(), QSettings::IniFormat);
        QCOMPARE(onDisk.value(QStringLiteral("clock/a")).toDouble(), 2.5);
        QCOMPARE(settingsWriter::value(QStringLiteral("clock/a")).toDouble(), 2.5);
    }

    void anInvalidValueRemovesTheKey()
    {
        settingsWriter::write({{QStringLiteral("sync/server"), QStringLiteral("a.example")}});
        settingsWriter::flush();
        QCOMPARE(QSettings(file(), QSettings::IniFormat).value(QStringLiteral("sync/server")).toString(),
            QStringLiteral("a.example"));
        settingsWriter::write({{QStringLiteral("sync/server"), QVariant()}});
        QCOMPARE(settingsWriter::value(QStringLiteral("sync/server"), 7).toInt(), 7);
        settingsWriter::flush();
        QVERIFY(!QSettings(file(), QSettings::IniFormat).contains(QStringLiteral("sync/server")));
    }
};

QTEST_GUILESS_MAIN(SettingsWriterTest)
#include "settingswritertest.moc"
