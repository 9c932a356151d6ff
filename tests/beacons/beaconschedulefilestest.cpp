#include "beacon_table.h"
#include "schedule.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The committed band schedules follow the network's real rotation, and the build puts them beside
// the program; the map generator's copy of the label places matches the window's.
class BeaconScheduleFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void beaconsTakeTurnsAndMoveUpOneBandEachSlot_data();
    void beaconsTakeTurnsAndMoveUpOneBandEachSlot();
    void committedFilesFollowTheRotation_data();
    void committedFilesFollowTheRotation();
    void mapGeneratorKnowsTheLabelPlaces();
};

namespace {

// The network's transmission order, slot 0 being 4U1UN on 14.100 at the top of the hour.
const QStringList Rotation {"4U1UN", "VE8AT", "W6WX", "KH6WO", "ZL6B", "VK6RBP", "JA2IGY", "RR9O", "VR2B",
    "4S7B", "ZS6DN", "5Z4B", "4X6TU", "OH2B", "CS3B", "LU4AA", "OA4B", "YV5B"};
const QStringList Files {"14.100.txt", "18.110.txt", "21.150.txt", "24.930.txt", "28.200.txt"};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void BeaconScheduleFilesTest::beaconsTakeTurnsAndMoveUpOneBandEachSlot_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("call");
    QTest::newRow("4U1UN opens the hour on 14.100") << 0 << 0 << "4U1UN";
    QTest::newRow("VE8AT follows on 14.100") << 0 << 1 << "VE8AT";
    QTest::newRow("4U1UN on 18.110 at 00:10") << 1 << 1 << "4U1UN";
    QTest::newRow("4U1UN on 21.150 at 00:20") << 2 << 2 << "4U1UN";
    QTest::newRow("4U1UN on 28.200 at 00:40") << 4 << 4 << "4U1UN";
    QTest::newRow("YV5B on 18.110 at 00:00") << 1 << 0 << "YV5B";
    QTest::newRow("CS3B on 28.200 at 00:00") << 4 << 0 << "CS3B";
    QTest::newRow("cycle repeats after 3 minutes") << 0 << 18 << "4U1UN";
    QTest::newRow("last slot of the hour") << 0 << 359 << "YV5B";
}

void BeaconScheduleFilesTest::beaconsTakeTurnsAndMoveUpOneBandEachSlot()
{
    QFETCH(int, band);
    QFETCH(int, slot);
    QFETCH(QString, call);
    QCOMPARE(beacons().at(beaconAtSlot(band, slot)).callSign, call);
}

void BeaconScheduleFilesTest::committedFilesFollowTheRotation_data()
{
    QTest::addColumn<int>("band");
    for (int band = 0; band < Files.size(); ++band)
        QTest::newRow(qPrintable(Files.at(band))) << band;
}

void BeaconScheduleFilesTest::committedFilesFollowTheRotation()
{
    QFETCH(int, band);
    const QString name = Files.at(band);
    QCOMPARE(bands().at(band).fileName, QStringLiteral("\\") + name);
    const QByteArray text = readAll(QDir(QStringLiteral(BEACON_RESOURCES)).filePath(name));
    QVERIFY(text.endsWith("\r\n"));
    QCOMPARE(text.count("\r\n"), 360);
    QCOMPARE(text.count('\r'), 360);
    QCOMPARE(text.count('\n'), 360);

    const QStringList lines = scheduleLines(text);
    QCOMPARE(lines.size(), 360);
    static const QRegularExpression layout(QStringLiteral("^0:([0-5][0-9]):([0-5][0-9]) ([0-9A-Z]+)$"));
    for (int slot = 0; slot < 360; ++slot) {
        const auto match = layout.match(lines.at(slot));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(slot)));
        QCOMPARE(match.captured(1).toInt() * 60 + match.captured(2).toInt(), slot * 10);
        QCOMPARE(match.captured(3), Rotation.at(((slot - band) % 18 + 18) % 18));
        // What the monitor makes of the line: due at its minute and second, naming a beacon it marks.
        const QString item = scheduleItemFromLine(lines.at(slot));
        QCOMPARE(itemDueTime(item), lines.at(slot).mid(2, 5));
        QCOMPARE(itemCallSign(item), match.captured(3));
    }

    // The build puts the same file beside the program.
    QCOMPARE(readAll(QDir(QStringLiteral(PROGRAM_FOLDER)).filePath(name)), text);
}

void BeaconScheduleFilesTest::mapGeneratorKnowsTheLabelPlaces()
{
    const QByteArray csv
        = readAll(QDir(QStringLiteral(BEACON_TOOLS)).filePath(QStringLiteral("beacon-sites.csv")));
    QStringList rows;
    for (const QByteArray &line : csv.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("call,"))
            rows << QString::fromLatin1(line.trimmed());
    QCOMPARE(rows.size(), BeaconCount);
    for (int i = 0; i < BeaconCount; ++i) {
        const QStringList cells = rows.at(i).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 9);
        const Beacon &beacon = beacons().at(i);
        QCOMPARE(cells.at(0), beacon.callSign);
        QCOMPARE(QRect(cells.at(5).toInt(), cells.at(6).toInt(), cells.at(7).toInt(), cells.at(8).toInt()),
            beacon.position);
    }
}

QTEST_GUILESS_MAIN(BeaconScheduleFilesTest)
#include "beaconschedulefilestest.moc"
