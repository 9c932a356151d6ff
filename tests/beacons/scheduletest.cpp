#include "schedule.h"
#include "zone_for_now.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <optional>

#include <sys/stat.h>

// Reading schedule lines into items and the due-time key they are compared with.
class ScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void splitsLinesAtCarriageReturns_data();
    void splitsLinesAtCarriageReturns();
    void buildsItemsFromLines_data();
    void buildsItemsFromLines();
    void itemsGiveDueTimeAndCallSign();
    void dueTimeKeyIsLocalMinuteAndSecond_data();
    void dueTimeKeyIsLocalMinuteAndSecond();
    void readsItemsFromFile();
    void missingOrUnreadableFileGivesNothing();
    void refusesFilesOverTheLimits_data();
    void refusesFilesOverTheLimits();
    void indexNamesTheLastItemDueAtEachKey();
};

void ScheduleTest::splitsLinesAtCarriageReturns_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty file") << QByteArray() << QStringList {};
    QTest::newRow("CR LF") << QByteArray("0:00:00 4U1UN\r\n0:00:10 VE8AT\r\n")
                           << QStringList {"0:00:00 4U1UN", "0:00:10 VE8AT"};
    QTest::newRow("CR only") << QByteArray("0:00:00 4U1UN\r0:00:10 VE8AT\r")
                             << QStringList {"0:00:00 4U1UN", "0:00:10 VE8AT"};
    QTest::newRow("last line without end")
        << QByteArray("0:00:00 4U1UN\r\n0:00:10 VE8AT") << QStringList {"0:00:00 4U1UN", "0:00:10 VE8AT"};
    QTest::newRow("LF alone is part of the line")
        << QByteArray("0:00:00 4U1UN\n0:00:10 VE8AT\n") << QStringList {"0:00:00 4U1UN\n0:00:10 VE8AT\n"};
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\n0:00:10 VE8AT\r\n") << QStringList {"", "", "0:00:10 VE8AT"};
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QStringList {"a\n", "b"};
}

void ScheduleTest::splitsLinesAtCarriageReturns()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QCOMPARE(scheduleLines(text), lines);
}

void ScheduleTest::buildsItemsFromLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("item");
    QTest::newRow("entry") << "0:03:10 4U1UN"
                           << "0:03:10 - 4U1UN";
    QTest::newRow("Russian beacon") << "0:01:10 RR9O"
                                    << "0:01:10 - RR9O";
    QTest::newRow("empty line") << ""
                                << " - ";
    QTest::newRow("shorter than 7") << "0:03"
                                    << "0:03 - ";
    QTest::newRow("exactly 8") << "0:03:10 "
                               << "0:03:10 - ";
    QTest::newRow("9 characters") << "0:03:10 K"
                                  << "0:03:10 - K";
    QTest::newRow("separator dropped whatever it is") << "0:03:10x4U1UN"
                                                      << "0:03:10 - 4U1UN";
    QTest::newRow("trailing spaces kept") << "0:03:10 4U1UN  "
                                          << "0:03:10 - 4U1UN  ";
    QTest::newRow("two-digit hour shifts the layout") << "10:03:10 4U1UN"
                                                      << "10:03:1 -  4U1UN";
}

void ScheduleTest::buildsItemsFromLines()
{
    QFETCH(QString, line);
    QFETCH(QString, item);
    QCOMPARE(scheduleItemFromLine(line), item);
}

void ScheduleTest::itemsGiveDueTimeAndCallSign()
{
    const QString item = scheduleItemFromLine(QStringLiteral("0:03:10 4U1UN  "));
    QCOMPARE(itemDueTime(item), QStringLiteral("03:10"));
    QCOMPARE(itemCallSign(item), QStringLiteral("4U1UN  "));
    QVERIFY(isDue(item, QStringLiteral("03:10")));
    QVERIFY(!isDue(item, QStringLiteral("03:11")));
    // A short item never falls due and names nothing.
    QVERIFY(!isDue(scheduleItemFromLine(QString()), QStringLiteral("00:00")));
    QCOMPARE(itemCallSign(scheduleItemFromLine(QStringLiteral("0:03:10"))), QString());
}

void ScheduleTest::dueTimeKeyIsLocalMinuteAndSecond_data()
{
    // The zone each row is worked out in; empty where the row holds in any zone.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("key");
    const QDate day(2004, 7, 16);
    for (int hour = 0; hour < 24; ++hour)
        QTest::addRow("%02d:03:10", hour) << QByteArray() << QDateTime(day, QTime(hour, 3, 10)) << "03:10";
    QTest::newRow("leading zeros") << QByteArray() << QDateTime(day, QTime(9, 0, 5)) << "00:05";
    QTest::newRow("last second of the hour")
        << QByteArray() << QDateTime(day, QTime(23, 59, 59, 999)) << "59:59";
    // A moment given at UTC+05:30 shows the PC's local minute, not its own.
    QTest::newRow("moment in another zone, PC in UTC")
        << QByteArray("UTC") << QDateTime(day, QTime(14, 3, 10), QTimeZone(5 * 3600 + 1800)) << "33:10";
    // The same instants on PCs in India (UTC+5:30) and Nepal (UTC+5:45): worked out by hand, the key
    // is the local minute, which a key built from UTC would miss by 30 or 45 minutes.
    const auto utc = [day](int h, int m, int s) { return QDateTime(day, QTime(h, m, s), QTimeZone::utc()); };
    QTest::newRow("12:00:10 UTC in UTC") << QByteArray("UTC") << utc(12, 0, 10) << "00:10";
    QTest::newRow("12:00:10 UTC in India, 17:30:10")
        << QByteArray("Asia/Kolkata") << utc(12, 0, 10) << "30:10";
    QTest::newRow("12:00:10 UTC in Nepal, 17:45:10")
        << QByteArray("Asia/Kathmandu") << utc(12, 0, 10) << "45:10";
    QTest::newRow("23:40:59 UTC in India, 05:10:59 next day")
        << QByteArray("Asia/Kolkata") << utc(23, 40, 59) << "10:59";
    QTest::newRow("23:20:05 UTC in Nepal, 05:05:05 next day")
        << QByteArray("Asia/Kathmandu") << utc(23, 20, 5) << "05:05";
    QTest::newRow("00:14:20 UTC in Nepal, 05:59:20")
        << QByteArray("Asia/Kathmandu") << utc(0, 14, 20) << "59:20";
}

void ScheduleTest::dueTimeKeyIsLocalMinuteAndSecond()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, moment);
    QFETCH(QString, key);
    std::optional<ZoneForNow> pinned;
    if (!zone.isEmpty())
        pinned.emplace(zone);
    QCOMPARE(dueTimeKey(moment), key);
}

void ScheduleTest::readsItemsFromFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("14.100.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0:00:00 4U1UN\r\n\r\n0:00:20 W6WX");
    file.close();
    const auto items = readScheduleFile(file.fileName());
    QVERIFY(items.has_value());
    QCOMPARE(*items, (QStringList {"0:00:00 - 4U1UN", " - ", "0:00:20 - W6WX"}));
}

void ScheduleTest::missingOrUnreadableFileGivesNothing()
{
    QTemporaryDir dir;
    QVERIFY(!readScheduleFile(dir.filePath(QStringLiteral("14.100.txt"))).has_value());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("18.110.txt")));
    QVERIFY(!readScheduleFile(dir.filePath(QStringLiteral("18.110.txt"))).has_value());
    // A pipe nobody writes to is refused at once instead of holding up the reader.
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("21.150.txt")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    QVERIFY(!readScheduleFile(dir.filePath(QStringLiteral("21.150.txt"))).has_value());
    // So is a link to a device that never ends.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("24.930.txt"))));
    QVERIFY(!readScheduleFile(dir.filePath(QStringLiteral("24.930.txt"))).has_value());
}

void ScheduleTest::refusesFilesOverTheLimits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("items"); // -1: refused
    const QByteArray entry("0:00:00 4U1UN\r\n");
    QTest::newRow("one line of the largest size") << QByteArray(MaxScheduleFileBytes, 'x') << qsizetype(1);
    QTest::newRow("one byte over") << QByteArray(MaxScheduleFileBytes + 1, 'x') << qsizetype(-1);
    QTest::newRow("most lines") << entry.repeated(MaxScheduleLines) << MaxScheduleLines;
    QTest::newRow("most lines, the last without its end")
        << entry.repeated(MaxScheduleLines - 1) + "0:00:00 4U1UN" << MaxScheduleLines;
    QTest::newRow("one line more, unended") << entry.repeated(MaxScheduleLines) + "x" << qsizetype(-1);
    QTest::newRow("one empty line more") << QByteArray(MaxScheduleLines + 1, '\r') << qsizetype(-1);
}

void ScheduleTest::refusesFilesOverTheLimits()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, items);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("14.100.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const auto read = readScheduleFile(file.fileName());
    QCOMPARE(read.has_value() ? read->size() : -1, items);
}

void ScheduleTest::indexNamesTheLastItemDueAtEachKey()
{
    const QStringList items = scheduleItems("0:03:10 4U1UN\r0:03:20 VE8AT\r1:03:10 W6WX\r0:60:00 KH6WO\r"
                                            "0:00:6x ZL6B\r0:03:2\r\r 0:03:20 VK6RBP");
    QCOMPARE(lastDueItems(items), (DueIndex {{"03:10", 2}, {"03:20", 1}}));
}

QTEST_GUILESS_MAIN(ScheduleTest)
#include "scheduletest.moc"
