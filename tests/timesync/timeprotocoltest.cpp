/*
 * Tests the conversion of a four-byte Time protocol reply into a UTC calendar time. The tests
 * cover fixed replies, replies of other lengths, and a sweep compared against Qt's Gregorian
 * calendar. The tables show that counts at or above the 1990 value fall in the first era, and
 * smaller counts continue after the 2036 wrap.
 */
#include "time_protocol.h"

#include <QDateTime>
#include <QTest>

namespace {

// Zero-pads each field so the result compares as text with the table strings and with Qt's
// "yyyy-MM-dd'T'HH:mm:ss" output.
QString iso(const SystemTime &t)
{
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(t.wYear, 4, 10, QLatin1Char('0'))
        .arg(t.wMonth, 2, 10, QLatin1Char('0'))
        .arg(t.wDay, 2, 10, QLatin1Char('0'))
        .arg(t.wHour, 2, 10, QLatin1Char('0'))
        .arg(t.wMinute, 2, 10, QLatin1Char('0'))
        .arg(t.wSecond, 2, 10, QLatin1Char('0'));
}

// Subtracting this moves a count of seconds from 1900 onto the Unix epoch, which
// QDateTime::fromSecsSinceEpoch expects.
constexpr qint64 Seconds1900To1970 = 2'208'988'800;

} // namespace

class TimeProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void convertsFourBytesToUtc_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("utc");
        QTest::newRow("2000") << QByteArray::fromHex("BC17C200") << "2000-01-01T00:00:00";
        // Rows holding a 0x20 byte, the ASCII space, check that the reply is read as raw bytes and
        // never trimmed as text.
        QTest::newRow("last byte 32") << QByteArray::fromHex("BC17C220") << "2000-01-01T00:00:32";
        QTest::newRow("32 inside") << QByteArray::fromHex("BC202000") << "2000-01-07T08:19:12";
        QTest::newRow("leap day") << QByteArray::fromHex("E98AF870") << "2024-02-29T12:34:56";
        QTest::newRow("1990 starts this era") << QByteArray::fromHex("A9491C00") << "1990-01-01T00:00:00";
        QTest::newRow("last of this era") << QByteArray::fromHex("FFFFFFFF") << "2036-02-07T06:28:15";
        QTest::newRow("first of next era") << QByteArray::fromHex("00000000") << "2036-02-07T06:28:16";
        QTest::newRow("first byte 32, next era") << QByteArray::fromHex("2017C200") << "2053-03-01T01:46:40";
        // One count below the 1990 value is read in the next era, so it lands near the end of that
        // era rather than in 1989.
        QTest::newRow("just before 1990 wraps") << QByteArray::fromHex("A9491BFF") << "2126-02-07T06:28:15";
    }
    void convertsFourBytesToUtc()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, utc);
        const std::optional<SystemTime> t = TimeProtocol::systemTimeFromReply(reply);
        QVERIFY(t);
        QCOMPARE(iso(*t), utc);
        // The conversion is required to leave the day of the week and the milliseconds at zero.
        QCOMPARE(t->wDayOfWeek, 0);
        QCOMPARE(t->wMilliseconds, 0);
    }

    void rejectsRepliesOtherThanFourBytes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("three") << QByteArray::fromHex("BC17C2");
        QTest::newRow("five") << QByteArray::fromHex("BC17C20000");
        QTest::newRow("four and a trailing 32") << QByteArray::fromHex("BC17C20020");
        QTest::newRow("a leading 32 and four") << QByteArray::fromHex("20BC17C200");
        QTest::newRow("four spaces and one") << QByteArray::fromHex("2020202020");
    }
    void rejectsRepliesOtherThanFourBytes()
    {
        QFETCH(QByteArray, reply);
        // Both entry points must refuse any length other than exactly four, including four bytes
        // padded with spaces.
        QVERIFY(!TimeProtocol::secondsSince1900(reply));
        QVERIFY(!TimeProtocol::systemTimeFromReply(reply));
    }

    void agreesWithTheGregorianCalendarAcrossBothEras()
    {
        // Every reply value lands between 1990 and 2126; compare a spread of them with Qt's calendar.
        for (qint64 s = TimeProtocol::EraPivot; s < TimeProtocol::EraPivot + TimeProtocol::SecondsPerEra;
             s += 999'983) {
            // The step of 999,983 s is not a multiple of a day, so the samples fall at varied
            // times of day.
            const QDateTime expected = QDateTime::fromSecsSinceEpoch(s - Seconds1900To1970, Qt::UTC);
            const QString got = iso(TimeProtocol::systemTimeFromSeconds(s));
            const QString want = expected.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("%1 s: %2, not %3").arg(s).arg(got, want)));
        }
    }
};

QTEST_GUILESS_MAIN(TimeProtocolTest)
#include "timeprotocoltest.moc"
