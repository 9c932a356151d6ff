#include "step_limit.h"
#include "core_test_environment.h"

#include <QTest>

namespace {

constexpr qint64 S = 1'000'000'000;

// What one call of StepLimit::confirm did.
struct Decision
{
    QStringList log;
    int answers = 0;
    bool go = false;
};

} // namespace

class StepLimitTest : public QObject
{
    Q_OBJECT

    void confirm(SyncTrigger trigger, qint64 offsetNs, Decision &decision, QObject *receiver)
    {
        StepLimit::confirm(
            trigger, QStringLiteral("time.example.org"), offsetNs,
            QDateTime(QDate(2026, 12, 13), QTime(9, 0, 3), Qt::UTC), receiver,
            [&decision](const QString &line) { decision.log << line; },
            [&decision](bool go) {
                ++decision.answers;
                decision.go = go;
            });
    }

private slots:
    void wordsTheStepInPlainUnits_data()
    {
        QTest::addColumn<qint64>("offsetNs");
        QTest::addColumn<QString>("text");
        QTest::newRow("two hours ahead") << (2 * 3600 + 3) * S + 400'000'000 << "2 h 0 min 3.4 s ahead";
        QTest::newRow("just over the limit behind") << -(1000 * S + 50'000'000) << "16 min 40.1 s behind";
        QTest::newRow("seconds only") << 59 * S + 940'000'000 << "59.9 s ahead";
        QTest::newRow("rounds up to a minute") << 59 * S + 960'000'000 << "1 min 0.0 s ahead";
        QTest::newRow("26 years behind, a flat battery")
            << -qint64(9497) * 86'400 * S - 3 * S << "9497 d 0 h 0 min 3.0 s behind";
    }
    void wordsTheStepInPlainUnits()
    {
        QFETCH(qint64, offsetNs);
        QFETCH(QString, text);
        QCOMPARE(StepLimit::stepText(offsetNs), text);
    }

    // RFC 5905's panic threshold: 1000 s either way, the limit itself still allowed.
    void panicsBeyond1000Seconds_data()
    {
        QTest::addColumn<qint64>("offsetNs");
        QTest::addColumn<bool>("exceeds");
        QTest::newRow("1000 s ahead") << 1000 * S << false;
        QTest::newRow("1000 s behind") << -1000 * S << false;
        QTest::newRow("a nanosecond more ahead") << 1000 * S + 1 << true;
        QTest::newRow("a nanosecond more behind") << -1000 * S - 1 << true;
    }
    void panicsBeyond1000Seconds()
    {
        QFETCH(qint64, offsetNs);
        QFETCH(bool, exceeds);
        QCOMPARE(StepLimit::exceeds(offsetNs), exceeds);
    }

    void asksNobodyWithinTheLimit()
    {
        CoreTestEnvironment env;
        QObject receiver;
        for (const SyncTrigger trigger : {SyncTrigger::Operator, SyncTrigger::Automatic}) {
            Decision decision;
            confirm(trigger, -999 * S, decision, &receiver);
            QCOMPARE(decision.answers, 1);
            QVERIFY(decision.go);
            QVERIFY(decision.log.isEmpty());
        }
        QVERIFY(env.host().questions.isEmpty());
    }

    void neverStepsFarInAnAutomaticSync()
    {
        CoreTestEnvironment env;
        env.host().operatorSays = true; // nobody is there to say it
        QObject receiver;
        Decision decision;
        confirm(SyncTrigger::Automatic, 3600 * S, decision, &receiver);
        QCOMPARE(decision.answers, 1);
        QVERIFY(!decision.go);
        QVERIFY(env.host().questions.isEmpty());
        QCOMPARE(decision.log,
            (QStringList {
                QStringLiteral("   the server is 1 h 0 min 0.0 s ahead of the PC clock: more than 1000 s"),
                QStringLiteral("   an automatic sync never steps the clock by more than 1000 s; a sync by "
                               "hand asks first")}));
    }

    void asksTheOperatorWithNoUntilTheyAnswer_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("decided");
        QTest::newRow("yes") << true << "   the operator said yes: the clock is set";
        QTest::newRow("no") << false << "   the operator said no: the clock is left as it is";
    }
    void asksTheOperatorWithNoUntilTheyAnswer()
    {
        QFETCH(bool, yes);
        QFETCH(QString, decided);
        CoreTestEnvironment env;
        env.host().operatorSays.reset();
        QObject receiver;
        Decision decision;
        confirm(SyncTrigger::Operator, (2 * 3600 + 3) * S + 400'000'000, decision, &receiver);
        QCOMPARE(decision.answers, 0); // nothing is set while the question is open
        QCOMPARE(env.host().questions.size(), 1);
        const QString question = env.host().questions.first();
        QVERIFY2(question.contains(QLatin1String("2026-12-13 09:00:03 UTC")), qPrintable(question));
        QVERIFY2(question.contains(QLatin1String("2 h 0 min 3.4 s ahead")), qPrintable(question));
        QVERIFY2(question.contains(QLatin1String("time.example.org")), qPrintable(question));

        QVERIFY(env.host().answerOperator(yes));
        QCOMPARE(decision.answers, 1);
        QCOMPARE(decision.go, yes);
        QCOMPARE(decision.log,
            (QStringList {
                QStringLiteral("   the server is 2 h 0 min 3.4 s ahead of the PC clock: more than 1000 s"),
                QStringLiteral("   asking the operator before setting the clock"), decided}));
    }

    void forgetsAnAnswerForAGoneExchange()
    {
        CoreTestEnvironment env;
        env.host().operatorSays.reset();
        auto receiver = std::make_unique<QObject>();
        Decision decision;
        confirm(SyncTrigger::Operator, -2000 * S, decision, receiver.get());
        receiver.reset();
        QVERIFY(env.host().answerOperator(true));
        QCOMPARE(decision.answers, 0);
    }
};

QTEST_GUILESS_MAIN(StepLimitTest)
#include "steplimittest.moc"
