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
        QTest::addColumn<qint64>("boundUs"); // the measurement's own error bound
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<ClockHealth::Sign>("sign");
        QTest::newRow("right") << qint64(0) << qint64(0) << qint64(60) << ClockHealth::Sign::Good;
        QTest::newRow("100 ms behind") << qint64(100'000) << qint64(0) << qint64(60) << ClockHealth::Sign::Good;
        QTest::newRow("100.1 ms ahead") << qint64(-100'100) << qint64(0) << qint64(60) << ClockHealth::Sign::Fair;
        QTest::newRow("500 ms behind") << qint64(500'000) << qint64(0) << qint64(60) << ClockHealth::Sign::Fair;
        QTest::newRow("500.1 ms behind") << qint64(500'100) << qint64(0) << qint64(60) << ClockHealth::Sign::Poor;
        QTest::newRow("24 h old") << qint64(0) << qint64(0) << qint64(24 * 3600) << ClockHealth::Sign::Good;
        QTest::newRow("older than 24 h") << qint64(0) << qint64(0) << qint64(24 * 3600 + 1)
                                         << ClockHealth::Sign::Unknown;
        QTest::newRow("40 ms, good to 50 ms") << qint64(40'000) << qint64(50'000) << qint64(60)
                                              << ClockHealth::Sign::Good;
        QTest::newRow("40 ms over an 1800 ms round trip")
            << qint64(40'000) << qint64(905'000) << qint64(60) << ClockHealth::Sign::Undetermined;
        QTest::newRow("250 ms, good to 20 ms") << qint64(250'000) << qint64(20'000) << qint64(60)
                                               << ClockHealth::Sign::Fair;
        QTest::newRow("700 ms, good to 100 ms") << qint64(-700'000) << qint64(100'000) << qint64(60)
                                                << ClockHealth::Sign::Poor;
        // The clock was set back after the measurement.
        QTest::newRow("an hour from now") << qint64(600'000) << qint64(0) << qint64(-3600) << ClockHealth::Sign::Poor;
    }
    void signFollowsTheLastOffset()
    {
        QFETCH(qint64, offsetUs);
        QFETCH(qint64, boundUs);
        QFETCH(qint64, ageSecs);
        QFETCH(ClockHealth::Sign, sign);
        CoreTestEnvironment env;
        ClockHealth health;
        QCOMPARE(health.sign(Noon), ClockHealth::Sign::None); // nothing measured: no sign at all
        health.checked(offsetUs * 1000, Noon, boundUs * 1000);
        QCOMPARE(health.sign(Noon.addSecs(ageSecs)), sign);
    }

    // A Time-protocol setting is good to a second: the sign says so rather than green, and the drift
    // waits for the next precise measurement instead of starting from a zero it never measured.
    void aSettingToTheSecondLeavesTheSignUndetermined()
    {
        CoreTestEnvironment env;
        ClockHealth health;
        health.checked(2 * Ms, Noon);
        health.stepped(Noon.addSecs(60), 1000 * Ms, false);
        QCOMPARE(health.sign(Noon.addSecs(61)), ClockHealth::Sign::Undetermined);
        QVERIFY2(health.summary(Noon.addSecs(61), std::nullopt, std::nullopt)
                     .contains(QLatin1String("undetermined: the measurement is good only to 1000.0 ms")),
            qPrintable(health.summary(Noon.addSecs(61), std::nullopt, std::nullopt)));
        health.checked(30 * Ms, Noon.addSecs(120), 1 * Ms);
        health.checked(40 * Ms, Noon.addSecs(120 + 30 * 60), 1 * Ms); // 10 ms in half an hour
        QCOMPARE(health.driftMsPerHour().value_or(0), 20.0);
        // A measurement to the second tells nothing of the drift.
        health.checked(1000 * Ms, Noon.addSecs(120 + 60 * 60), 1000 * Ms);
        QCOMPARE(health.driftMsPerHour().value_or(0), 20.0);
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
