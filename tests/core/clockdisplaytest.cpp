#include "clock_display.h"
#include "zone_for_now.h"

#include <QTest>

namespace {

QDateTime utcAt(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class ClockDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void formatsOneReading_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("caption");

        const QString us = QStringLiteral("en_US");
        QTest::newRow("afternoon") << QByteArray("UTC") << us << utcAt(2004, 7, 16, 17, 3, 9, 870)
                                   << "7/16/2004 5:03:09 PM"
                                   << "7/16/2004  17:03:09"
                                   << "17:03:09";
        QTest::newRow("hour below ten, single-digit day")
            << QByteArray("UTC") << us << utcAt(2004, 7, 4, 5, 3, 9) << "7/4/2004 5:03:09 AM"
            << "7/4/2004  05:03:09"
            << "05:03:09";
        QTest::newRow("local evening is the next UTC day")
            << QByteArray("America/New_York") << us << utcAt(2004, 7, 17, 1, 0, 0) << "7/16/2004 9:00:00 PM"
            << "7/17/2004  01:00:00"
            << "01:00:00";
        QTest::newRow("local morning is the previous UTC day")
            << QByteArray("Asia/Tokyo") << us << utcAt(2004, 12, 31, 20, 30, 0) << "1/1/2005 5:30:00 AM"
            << "12/31/2004  20:30:00"
            << "20:30:00";
        QTest::newRow("last second before daylight saving")
            << QByteArray("America/New_York") << us << utcAt(2004, 4, 4, 6, 59, 59) << "4/4/2004 1:59:59 AM"
            << "4/4/2004  06:59:59"
            << "06:59:59";
        QTest::newRow("first second of daylight saving")
            << QByteArray("America/New_York") << us << utcAt(2004, 4, 4, 7, 0, 0) << "4/4/2004 3:00:00 AM"
            << "4/4/2004  07:00:00"
            << "07:00:00";
        // Month first only where the region writes dates so; elsewhere ISO 8601, which no reader takes
        // for day/month. The regional time separator stays.
        QTest::newRow("German, ISO date") << QByteArray("UTC") << QStringLiteral("de_DE")
                                          << utcAt(2004, 7, 4, 5, 3, 9) << "04.07.2004 05:03:09"
                                          << "2004-07-04  05:03:09"
                                          << "05:03:09";
        QTest::newRow("German, day above twelve") << QByteArray("UTC") << QStringLiteral("de_DE")
                                                  << utcAt(2026, 12, 13, 17, 3, 9) << "13.12.2026 17:03:09"
                                                  << "2026-12-13  17:03:09"
                                                  << "17:03:09";
        QTest::newRow("British, day before month") << QByteArray("UTC") << QStringLiteral("en_GB")
                                                   << utcAt(2004, 7, 16, 17, 3, 9) << "16/07/2004 17:03:09"
                                                   << "2004-07-16  17:03:09"
                                                   << "17:03:09";
        QTest::newRow("Japanese, year first") << QByteArray("UTC") << QStringLiteral("ja_JP")
                                              << utcAt(2027, 3, 5, 17, 3, 9) << QStringLiteral("2027/03/05 17時03分09秒")
                                              << "2027-03-05  17:03:09"
                                              << "17:03:09";
        QTest::newRow("Finnish time separator") << QByteArray("UTC") << QStringLiteral("fi_FI")
                                                << utcAt(2004, 7, 16, 17, 3, 9) << "16.7.2004 17.03.09"
                                                << "2004-07-16  17.03.09"
                                                << "17.03.09";
    }

    void formatsOneReading()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, locale);
        QFETCH(QDateTime, instant);
        ZoneForNow inZone(zone);
        const ClockTexts texts = clockTexts(instant, clockFormat(QLocale(locale)));
        QTEST(texts.local, "local");
        QTEST(texts.utc, "utc");
        QTEST(texts.caption, "caption");
    }

    void withoutRegionalSettingsTheUsFormsServe()
    {
        // A PC in the C locale, whatever the one this test runs in.
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        const QLocale locale = regionalLocale();
        QLocale::setDefault(before);
        ZoneForNow inZone("UTC");
        QCOMPARE(clockTexts(utcAt(2004, 7, 16, 17, 3, 9), clockFormat(locale)).local,
            QStringLiteral("7/16/2004 5:03:09 PM"));
    }

    // The regional settings the PC has are the ones used.
    void regionalSettingsAreThePCs()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        const QLocale locale = regionalLocale();
        QLocale::setDefault(before);
        QCOMPARE(locale.name(), QStringLiteral("en_GB"));
    }
};

QTEST_GUILESS_MAIN(ClockDisplayTest)
#include "clockdisplaytest.moc"
