#include "beacon_follow.h"
#include "beacon_table.h"
#include "schedule.h"

#include <QTest>

// Following one beacon: which band it sends on in each ten-second slot, by the same clock and the same
// turns as the band schedules.
class BeaconFollowTest : public QObject
{
    Q_OBJECT

private slots:
    void findsTheBandTheBeaconSendsOn_data();
    void findsTheBandTheBeaconSendsOn();
    void agreesWithEveryBandSchedule();
    void givesEachBandsFrequencyInHertz_data();
    void givesEachBandsFrequencyInHertz();
};

void BeaconFollowTest::findsTheBandTheBeaconSendsOn_data()
{
    QTest::addColumn<QString>("callSign");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("band");
    // 4U1UN opens each three-minute cycle on 14.100; VE8AT follows it one slot later.
    QTest::newRow("4U1UN at the hour") << "4U1UN" << QTime(8, 0, 0) << 0;
    QTest::newRow("4U1UN late in its first slot") << "4U1UN" << QTime(8, 0, 9) << 0;
    QTest::newRow("4U1UN on 10 m") << "4U1UN" << QTime(8, 0, 40) << 4;
    QTest::newRow("4U1UN silent") << "4U1UN" << QTime(8, 0, 50) << -1;
    QTest::newRow("4U1UN, next cycle") << "4U1UN" << QTime(8, 3, 0) << 0;
    QTest::newRow("VE8AT before its turn") << "VE8AT" << QTime(17, 0, 5) << -1;
    QTest::newRow("VE8AT on 20 m") << "VE8AT" << QTime(17, 0, 10) << 0;
    QTest::newRow("VE8AT on 17 m") << "VE8AT" << QTime(17, 0, 20) << 1;
    QTest::newRow("VE8AT on 10 m") << "VE8AT" << QTime(17, 0, 50) << 4;
    QTest::newRow("VE8AT after its turn") << "VE8AT" << QTime(17, 1, 0) << -1;
    QTest::newRow("YV5B across the hour") << "YV5B" << QTime(16, 59, 50) << 0;
    QTest::newRow("YV5B into the next hour") << "YV5B" << QTime(17, 0, 0) << 1;
}

void BeaconFollowTest::findsTheBandTheBeaconSendsOn()
{
    QFETCH(QString, callSign);
    QFETCH(QTime, time);
    QFETCH(int, band);
    int beacon = 0;
    while (beacons().at(beacon).caption != callSign)
        ++beacon;
    QCOMPARE(bandOfBeacon(beacon, slotOfHour(QDateTime(QDate(2004, 7, 16), time))), band);
}

void BeaconFollowTest::agreesWithEveryBandSchedule()
{
    for (int band = 0; band < BandCount; ++band) {
        const QStringList items = scheduleItems(scheduleFileText(band));
        QCOMPARE(items.size(), 360);
        for (int slot = 0; slot < 360; ++slot) {
            const QString callSign = itemCallSign(items.at(slot));
            for (int beacon = 0; beacon < BeaconCount; ++beacon)
                QCOMPARE(bandOfBeacon(beacon, slot) == band, beacons().at(beacon).callSign == callSign);
        }
    }
}

void BeaconFollowTest::givesEachBandsFrequencyInHertz_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<qint64>("hz");
    QTest::newRow("20 m") << 0 << qint64(14'100'000);
    QTest::newRow("17 m") << 1 << qint64(18'110'000);
    QTest::newRow("15 m") << 2 << qint64(21'150'000);
    QTest::newRow("12 m") << 3 << qint64(24'930'000);
    QTest::newRow("10 m") << 4 << qint64(28'200'000);
}

void BeaconFollowTest::givesEachBandsFrequencyInHertz()
{
    QFETCH(int, band);
    QFETCH(qint64, hz);
    QCOMPARE(bandFrequencyHz(band), hz);
}

QTEST_GUILESS_MAIN(BeaconFollowTest)
#include "beaconfollowtest.moc"
