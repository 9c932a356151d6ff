#include "clock_health.h"
#include "core_test_environment.h"
#include "settings_writer.h"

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
        // The limits themselves, as just measured: a measurement's bound grows as it ages (below).
        QTest::newRow("right") << qint64(0) << qint64(0) << qint64(60) << ClockHealth::Sign::Good;
        QTest::newRow("100 ms behind") << qint64(100'000) << qint64(0) << qint64(0) << ClockHealth::Sign::Good;
        QTest::newRow("100.1 ms ahead") << qint64(-100'100) << qint64(0) << qint64(0) << ClockHealth::Sign::Fair;
        QTest::newRow("500 ms behind") << qint64(500'000) << qint64(0) << qint64(0) << ClockHealth::Sign::Fair;
        QTest::newRow("500.1 ms behind") << qint64(500'100) << qint64(0) << qint64(0) << ClockHealth::Sign::Poor;
        // 15 ppm of a day is 1.3 s: a perfect measurement a day old no longer says the clock is good.
        QTest::newRow("24 h old") << qint64(0) << qint64(0) << qint64(24 * 3600) << ClockHealth::Sign::Undetermined;
        QTest::newRow("0 +- 1 ms, 1 h old") << qint64(0) << qint64(1000) << qint64(3600) << ClockHealth::Sign::Good;
        QTest::newRow("0 +- 1 ms, 2 h old") << qint64(0) << qint64(1000) << qint64(2 * 3600)
                                                << ClockHealth::Sign::Undetermined;
        // Certainly beyond 100 ms is not good, however wide the bound beyond that.
        QTest::newRow("600 +- 200 ms") << qint64(600'000) << qint64(200'000) << qint64(0) << ClockHealth::Sign::Fair;
        QTest::newRow("1200 +- 1000 ms") << qint64(-1'200'000) << qint64(1'000'000) << qint64(0)
                                             << ClockHealth::Sign::Fair;
        QTest::newRow("1200 +- 600 ms") << qint64(1'200'000) << qint64(600'000) << qint64(0) << ClockHealth::Sign::Poor;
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
        QCOMPARE(health.lastOffsetMs(), 0.0);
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
        settingsWriter::flush(); // the record is written off the UI thread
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

    // The sign goes by what the record predicts now: the offset moved on by the drift, the bound
    // grown by the drift's own uncertainty and 15 ppm of the age.
    void signGoesByThePredictionForNow_data()
    {
        QTest::addColumn<double>("driftMsPerHour");
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<ClockHealth::Sign>("sign");
        QTest::addColumn<QString>("predicted");
        // Two checks an hour apart, each good to 1 ms: the drift is known to 2 ms per hour.
        QTest::newRow("no drift, 1 h") << 0.0 << qint64(3600) << ClockHealth::Sign::Good
                                       << "Predicted now +0.0 ± 57.0 ms";
        // +40 ms per hour for 23 h is 920 ms, however good the measurement was.
        QTest::newRow("+40 ms/h, 23 h") << 40.0 << qint64(23 * 3600) << ClockHealth::Sign::Undetermined
                                        << "Predicted now +920.0 ± 1289.0 ms";
        QTest::newRow("+100 ms/h, 3 h") << 100.0 << qint64(3 * 3600) << ClockHealth::Sign::Fair
                                        << "Predicted now +300.0 ± 169.0 ms";
    }
    void signGoesByThePredictionForNow()
    {
        QFETCH(double, driftMsPerHour);
        QFETCH(qint64, ageSecs);
        CoreTestEnvironment env;
        ClockHealth health;
        // The last check says 0 ± 1 ms; the one an hour before it gives the drift.
        health.checked(qint64(-driftMsPerHour * 1e6), Noon.addSecs(-3600), 1 * Ms);
        health.checked(0, Noon, 1 * Ms);
        QCOMPARE(health.driftMsPerHour().value_or(-1), driftMsPerHour);
        QTEST(health.sign(Noon.addSecs(ageSecs)), "sign");
        const QString summary = health.summary(Noon.addSecs(ageSecs), std::nullopt, std::nullopt);
        QFETCH(QString, predicted);
        QVERIFY2(summary.contains(predicted), qPrintable(summary));
    }

    // A step somebody else made between two measurements is no drift: the drift starts afresh, and
    // the last measurement no longer says how good the clock is.
    void aStepByAnotherHandStartsTheDriftAfresh()
    {
        CoreTestEnvironment env(Noon);
        ClockHealth health;
        health.checked(0, Noon, 1 * Ms);
        env.clock().advance(30 * 60'000);
        env.clock().set(env.clock().now().addSecs(700)); // a time service, a person
        QCOMPARE(health.sign(env.clock().now()), ClockHealth::Sign::Unknown);
        QVERIFY(health.summary(env.clock().now(), std::nullopt, std::nullopt)
                    .contains(QLatin1String("The clock has been changed since; measure again")));
        QCOMPARE(health.checked(-700'000 * Ms, env.clock().now(), 1 * Ms), std::nullopt);
        QVERIFY(!health.driftMsPerHour());
        // From the new base on, the drift is measured again.
        env.clock().advance(30 * 60'000);
        QCOMPARE(health.checked(-699'995 * Ms, env.clock().now(), 1 * Ms).value_or(0), 10.0);
        QCOMPARE(health.sign(env.clock().now()), ClockHealth::Sign::Poor);

        // The program's own step moves the time of day too, and the record follows it.
        env.clock().set(env.clock().now().addMSecs(-699'995));
        health.stepped(env.clock().now(), 1 * Ms, true);
        QCOMPARE(health.sign(env.clock().now()), ClockHealth::Sign::Good);

        // A change nobody measured afterwards (a setter's late answer) leaves nothing to go by.
        health.changedUnmeasured(env.clock().now());
        QCOMPARE(health.sign(env.clock().now()), ClockHealth::Sign::Unknown);
        ClockHealth afterRestart;
        QCOMPARE(afterRestart.sign(env.clock().now()), ClockHealth::Sign::Unknown);
    }

    // A zero is neither ahead nor behind.
    void aZeroOffsetHasNoDirection()
    {
        CoreTestEnvironment env;
        ClockHealth health;
        health.checked(-20'000, Noon, 1 * Ms); // 0.02 ms ahead
        QCOMPARE(health.summary(Noon.addSecs(60), std::nullopt, std::nullopt),
            QStringLiteral("Last offset +0.0 ± 1.0 ms, measured 2026-12-13 12:00 UTC"));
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
