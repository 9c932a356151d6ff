#include "qt_host_services.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The desktop's answers reach the program: an address nothing opens is reported, and a program it
// started is noticed when it ends.
class DesktopHandoffTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder_;

    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = QDir(folder_.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    // xdg-open's exit status says whether anything took the address.
    void anAddressNothingOpensIsReported_data()
    {
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<bool>("reported");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no program for it") << 3 << true;
        QTest::newRow("the program failed") << 4 << true;
    }
    void anAddressNothingOpensIsReported()
    {
        QFETCH(int, exitStatus);
        QFETCH(bool, reported);
        const QString record = QDir(folder_.path()).filePath(QStringLiteral("asked"));
        QFile::remove(record);
        QVERIFY(!script(QStringLiteral("xdg-open"),
            QStringLiteral("echo \"$1\" > '%1'\nexit %2\n").arg(record).arg(exitStatus).toUtf8())
                     .isEmpty());
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", folder_.path().toUtf8());
        QObject receiver;
        int failures = 0;
        QtHostServices().openAddress(
            QStringLiteral("https://www.qrz.com/detail/W1AW%2FP"), &receiver, [&] { ++failures; });
        qputenv("PATH", path);
        const auto asked = [&] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_COMPARE(asked(), QByteArray("https://www.qrz.com/detail/W1AW%2FP\n"));
        if (reported)
            QTRY_COMPARE(failures, 1);
        else
            QTest::qWait(100);
        QCOMPARE(failures, reported ? 1 : 0);
    }

    void theEndOfAStartedProgramIsNoticed()
    {
        const QString stop = QDir(folder_.path()).filePath(QStringLiteral("stop"));
        const QString program = script(QStringLiteral("utility"),
            QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done\n").arg(stop).toUtf8());
        QObject receiver;
        int ended = 0;
        QtHostServices().startProgram(program, &receiver, [&] { ++ended; });
        QTest::qWait(200);
        QCOMPARE(ended, 0);
        QFile stopFile(stop);
        QVERIFY(stopFile.open(QIODevice::WriteOnly));
        stopFile.close();
        QTRY_COMPARE(ended, 1);
    }

    void aProgramThatCannotStartEndsAtOnce()
    {
        QObject receiver;
        int ended = 0;
        QtHostServices().startProgram(QDir(folder_.path()).filePath(QStringLiteral("missing")), &receiver, [&] { ++ended; });
        QTRY_COMPARE(ended, 1);
    }
};

QTEST_MAIN(DesktopHandoffTest)
#include "desktophandofftest.moc"
