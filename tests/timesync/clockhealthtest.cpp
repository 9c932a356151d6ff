#include "clock_health.h"
#include "core_test_environment.h"

#include <QSettings>
#include <QTest>

Q_DECLARE_METATYPE(ClockHealth::Sign)

namespace {

constexpr qint64 Ms = 1'000'000;
const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);

} // namespace

class ClockHealthTest : public QObject
{
    Q_OBJECT
private slots:
    void signFollowsTheLastOffset_data()
    {
        QTest::addColumn<qint64>("offsetUs");
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<ClockHealth::Sign>("sign");
        QTest::newRow("right") << qint64(0) << qint64(60) << ClockHealth::Sign::Good;
        QTest::newRow("100 ms behind") << qint64(100'000) << qint64(60) << ClockHealth::Sign::Good;
        QTest::newRow("100.1 ms ahead") << qint64(-100'100) << qint64(60) << ClockHealth::Sign::Fair;
        QTest::newRow("500 ms behind") << qint64(500'000) << qint64(60) << ClockHealth::Sign::Fair;
        QTest::newRow("500.1 ms behind") << qint64(500'100) << qint64(60) << ClockHealth::Sign::Poor;
        QTest::newRow("24 h old") << qint64(0) << qint64(24 * 3600) << ClockHealth::Sign::Good;
        QTest::newRow("older than 24 h") << qint64(0) << qint64(24 * 3600 + 1) << ClockHealth::Sign::Unknown;
        // The clock was set back after the measurement.
        QTest::newRow("an hour from now") << qint64(600'000) << qint64(-3600) << ClockHealth::Sign::Poor;
    }
    void signFollowsTheLastOffset()
    {
        QFETCH(qint64, offsetUs);
        QFETCH(qint64, ageSecs);
        QFETCH(ClockHealth::Sign, sign);
        CoreTestEnvironment env;
        ClockHealth health;
        QCOMPARE(health.sign(Noon), ClockHealth::Sign::None); // nothing measured: no sign at all
        health.checked(offsetUs * 1000, Noon);
        QCOMPARE(health.sign(Noon.addSecs(ageSecs)), sign);
    }

    void summarySaysWhenTheOffsetWasMeasured_data()
    {
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<QString>("line");
        QTest::newRow("a minute ago") << qint64(60)
                                      << "Last offset +1.0 ms (the clock was behind), measured 2026-12-13 12:00 UTC";
        QTest::newRow("older than 24 h")
            << qint64(24 * 3600 + 1)
            << "Last offset +1.0 ms (the clock was behind), measured 2026-12-13 12:00 UTC, too long ago to go by";
        QTest::newRow("clock set back since") << qint64(-7200)
                                              << "Last offset +1.0 ms (the clock was behind), measured just now";
    }
    void summarySaysWhenTheOffsetWasMeasured()
    {
        QFETCH(qint64, ageSecs);
        CoreTestEnvironment env;
        ClockHealth health;
        health.checked(1 * Ms, Noon);
        QTEST(health.summary(Noon.addSecs(ageSecs), std::nullopt, std::nullopt), "line");
    }

    // The drift needs two checks 10 minutes apart with no step between, and survives a restart.
    void measuresTheDriftBetweenChecks()
    {
        CoreTestEnvironment env;
        {
            ClockHealth health;
            health.checked(1 * Ms, Noon);
            health.checked(2 * Ms, Noon.addSecs(9 * 60));
            QVERIFY(!health.driftMsPerHour());
            health.checked(3 * Ms, Noon.addSecs(12 * 60)); // 2 ms in a fifth of an hour
        }
        ClockHealth afterRestart;
        QCOMPARE(afterRestart.driftMsPerHour().value_or(0), 10.0);
        QCOMPARE(QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"))
                     .value("clock/driftMsPerHour")
                     .toDouble(),
            10.0);
        const QString summary = afterRestart.summary(Noon.addSecs(13 * 60), true, 0.5);
        QCOMPARE(summary,
            QStringLiteral("Last offset +3.0 ms (the clock was behind), measured 2026-12-13 12:12 UTC\n"
                           "Drift +10.0 ms per hour\n"
                           "The system keeps its own time (the kernel estimates its error at 0.5 ms)"));

        // A step starts afresh: the clock is right from there.
        afterRestart.stepped(Noon.addSecs(20 * 60));
        afterRestart.checked(-5 * Ms, Noon.addSecs(50 * 60));
        QCOMPARE(afterRestart.driftMsPerHour().value_or(0), -10.0);
    }

    void periodicChecksAreOptInAndNeverMoreOftenThanEvery15Minutes_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("minutes");
        QTest::newRow("not set") << QVariant() << 0;
        QTest::newRow("0") << QVariant(0) << 0;
        QTest::newRow("5") << QVariant(5) << 15;
        QTest::newRow("15") << QVariant(15) << 15;
        QTest::newRow("60") << QVariant(60) << 60;
    }
    void periodicChecksAreOptInAndNeverMoreOftenThanEvery15Minutes()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, minutes);
        CoreTestEnvironment env;
        if (setting.isValid())
            QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"))
                .setValue("clock/checkMinutes", setting);
        QCOMPARE(ClockHealth::checkMinutes(), minutes);
    }
};

QTEST_GUILESS_MAIN(ClockHealthTest)
#include "clockhealthtest.moc"
