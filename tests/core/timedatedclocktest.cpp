#include "fake_timedated.h"
#include "platform_clock.h"
#include "private_bus.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

// The clock setter against a fake systemd-timedated on a private bus. The direct setter is a
// stand-in that refuses with EPERM, as for a user without the privilege, so the real clock is
// never touched even though the tests run as root.
class TimedatedClockTest : public QObject
{
    Q_OBJECT

    struct Answers
    {
        int count = 0;
        ClockChangeResult last;
    };

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<FakeTimedated> timedated_;
    std::unique_ptr<TimedatedClock> clock_;
    QList<ClockChange> directCalls_;
    int directError_ = EPERM;
    QObject receiver_;

    // Asks for a change; the answers land in `answers`.
    void ask(const ClockChange &change, Answers &answers, QObject *receiver = nullptr)
    {
        clock_->change(change, receiver ? receiver : &receiver_, [&answers](const ClockChangeResult &result) {
            ++answers.count;
            answers.last = result;
        });
    }

    [[nodiscard]] bool registerTimedated()
    {
        return timedated_->registerOn(bus_->connect(QStringLiteral("timedated")));
    }

private slots:
    void init()
    {
        bus_ = std::make_unique<PrivateBus>();
        if (!bus_->isRunning())
            QFAIL(qPrintable(bus_->error()));
        timedated_ = std::make_unique<FakeTimedated>();
        directCalls_.clear();
        directError_ = EPERM;
        clock_ = std::make_unique<TimedatedClock>(
            bus_->connect(QStringLiteral("program")), [this](const ClockChange &change) {
                directCalls_ << change;
                return directError_;
            });
    }

    void cleanup()
    {
        clock_.reset();
        timedated_.reset();
        bus_.reset();
    }

    // The old setter waited for timedated on the UI thread, and the window stood still for as
    // long as the authorisation prompt was open.
    void keepsTickingWhileTimedatedDeliberates()
    {
        QVERIFY(registerTimedated());
        timedated_->answerAfterMs = 1500;
        int ticks = 0;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            longestGapMs = std::max(longestGapMs, sinceTick.restart());
        });
        Answers answers;
        sinceTick.start();
        ticker.start();
        ask(ClockChange::stepBy(2'000'000'000), answers);
        QCOMPARE(answers.count, 0);
        QVERIFY(clock_->waiting());
        QTRY_COMPARE_WITH_TIMEOUT(answers.count, 1, 10'000);
        QVERIFY(answers.last.set);
        QCOMPARE(answers.last.reason, QString());
        QVERIFY(!clock_->waiting());
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        // About 150 ticks in 1.5 s; blocked, there would be none until the answer.
        QVERIFY2(ticks >= 50, qPrintable(QString::number(ticks)));
        QVERIFY2(longestGapMs < 1000, qPrintable(QString::number(longestGapMs)));
    }

    void refusesWithTheReason_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("networkTime");
        QTest::addColumn<bool>("synchronised");
        QTest::addColumn<bool>("neverAnswer");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<int>("setTimeCalls");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("stillPending");

        const QString keepsItsOwnTime
            = QStringLiteral("the system keeps its own time (network time synchronisation is on); the "
                             "measured offset was -2.500 s (the PC clock is ahead)");
        QTest::newRow("network time on: not asked")
            << true << true << false << false << QString() << QString() << 0 << keepsItsOwnTime << false;
        QTest::newRow("another service keeps the clock: not asked")
            << true << false << true << false << QString() << QString() << 0 << keepsItsOwnTime << false;
        QTest::newRow("timedated refuses: automatic synchronisation")
            << true << false << false << false << QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
            << QStringLiteral("Automatic time synchronization is enabled") << 1 << keepsItsOwnTime << false;
        QTest::newRow("older timedated: the same in other words")
            << true << false << false << false << QStringLiteral("org.freedesktop.DBus.Error.NotSupported")
            << QStringLiteral("Automatic time synchronization is enabled") << 1 << keepsItsOwnTime << false;
        QTest::newRow("declined at the prompt")
            << true << false << false << false << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")
            << QStringLiteral("Permission denied") << 1
            << QStringLiteral("the change of the clock was not authorised") << false;
        QTest::newRow("no agent to prompt")
            << true << false << false << false
            << QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
            << QStringLiteral("Interactive authentication required.") << 1
            << QStringLiteral("the change of the clock needs authorisation, and no authorisation agent is "
                              "running to ask for it")
            << false;
        // The call is still open, so timedated may still apply it: the setter keeps waiting for it.
        QTest::newRow("no answer in time")
            << true << false << false << true << QString() << QString() << 1
            << QStringLiteral(
                   "systemd-timedated gave no answer in time; the request is still pending and may "
                   "yet be applied")
            << true;
        QTest::newRow("no timedated") << false << false << false << false << QString() << QString() << 0
                                      << QStringLiteral("the program may not set the clock, and "
                                                        "systemd-timedated is not there to ask")
                                      << false;
        QTest::newRow("any other refusal")
            << true << false << false << false << QStringLiteral("org.freedesktop.DBus.Error.Failed")
            << QStringLiteral("Failed to set system clock: Invalid argument") << 1
            << QStringLiteral("systemd-timedated refused: Failed to set system clock: Invalid argument")
            << false;
    }

    void refusesWithTheReason()
    {
        QFETCH(bool, registered);
        QFETCH(bool, networkTime);
        QFETCH(bool, synchronised);
        QFETCH(bool, neverAnswer);
        QFETCH(QString, errorName);
        QFETCH(QString, errorMessage);
        QFETCH(int, setTimeCalls);
        QFETCH(QString, reason);
        QFETCH(bool, stillPending);
        if (registered)
            QVERIFY(registerTimedated());
        timedated_->networkTime = networkTime;
        timedated_->synchronised = synchronised;
        timedated_->neverAnswer = neverAnswer;
        timedated_->errorName = errorName;
        timedated_->errorMessage = errorMessage;
        clock_->setAnswerTimeout(300);

        Answers answers;
        ask(ClockChange::stepBy(-2'500'000'000), answers);
        QTRY_COMPARE(answers.count, 1);
        QVERIFY(!answers.last.set);
        QCOMPARE(answers.last.reason, reason);
        QCOMPARE(timedated_->setTimeCalls.size(), setTimeCalls);
        QCOMPARE(clock_->waiting(), stillPending);
    }

    // The operator reads from the refusal whether the system's own time is right.
    void tellsTheMeasuredOffsetWhereTheSystemKeepsItsOwnTime_data()
    {
        QTest::addColumn<qint64>("offsetNsecs");
        QTest::addColumn<QString>("offset");
        QTest::newRow("PC clock behind")
            << qint64(412'300'000) << QStringLiteral("+0.412 s (the PC clock is behind)");
        QTest::newRow("PC clock ahead")
            << qint64(-61'000'000'000) << QStringLiteral("-61.000 s (the PC clock is ahead)");
        QTest::newRow("right to the millisecond") << qint64(200'000) << QStringLiteral("+0.000 s");
    }

    void tellsTheMeasuredOffsetWhereTheSystemKeepsItsOwnTime()
    {
        QFETCH(qint64, offsetNsecs);
        QFETCH(QString, offset);
        QVERIFY(registerTimedated());
        timedated_->networkTime = true;
        Answers answers;
        ask(ClockChange::stepBy(offsetNsecs), answers);
        QTRY_COMPARE(answers.count, 1);
        QCOMPARE(answers.last.reason,
            QStringLiteral("the system keeps its own time (network time synchronisation is on); the measured "
                           "offset was ")
                + offset);
    }

    void refusesASecondChangeAtOnceWhileOneWaits()
    {
        QVERIFY(registerTimedated());
        timedated_->answerAfterMs = 500;
        Answers first, second, third;
        ask(ClockChange::stepBy(1'000'000), first);
        ask(ClockChange::stepBy(2'000'000), second);
        QCOMPARE(second.count, 1);
        QVERIFY(!second.last.set);
        QCOMPARE(second.last.reason, QStringLiteral("a clock change is already waiting for authorisation"));

        QTRY_COMPARE(first.count, 1);
        QCOMPARE(directCalls_.size(), 1);
        QVERIFY(first.last.set);
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        // Once the answer is in, the next change is asked for again.
        ask(ClockChange::stepBy(3'000'000), third);
        QVERIFY(clock_->waiting());
        QTRY_COMPARE(third.count, 1);
        QCOMPARE(timedated_->setTimeCalls.size(), 2);
    }

    // timedated applies a relative change to its own reading of the clock when it sets it, so
    // the time the prompt stayed open costs nothing.
    void asksForTheOffsetRelativeToTheClock_data()
    {
        QTest::addColumn<qint64>("offsetNsecs");
        QTest::addColumn<qint64>("usecs");
        QTest::newRow("forward 1.5 s") << qint64(1'500'000'000) << qint64(1'500'000);
        QTest::newRow("back 250 microseconds") << qint64(-250'000) << qint64(-250);
        QTest::newRow("back a day") << qint64(-86'400'000'000'000) << qint64(-86'400'000'000);
    }

    void asksForTheOffsetRelativeToTheClock()
    {
        QFETCH(qint64, offsetNsecs);
        QFETCH(qint64, usecs);
        QVERIFY(registerTimedated());
        Answers answers;
        ask(ClockChange::stepBy(offsetNsecs), answers);
        QTRY_COMPARE(answers.count, 1);
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        const FakeTimedated::SetTimeCall call = timedated_->setTimeCalls.first();
        QCOMPARE(call.usecs, usecs);
        QVERIFY(call.relative);
        QVERIFY(call.interactive);
        QVERIFY(call.interactiveAuthorizationAllowed);
    }

    // Nobody watches the automatic sync: it never opens a password prompt, and a refusal says so.
    void neverPromptsForAChangeNobodyWatches_data()
    {
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<bool>("set");
        QTest::newRow("allowed without asking") << QString() << true;
        QTest::newRow("needs authorisation")
            << QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") << false;
        QTest::newRow("not authorised") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") << false;
    }
    void neverPromptsForAChangeNobodyWatches()
    {
        QFETCH(QString, errorName);
        QFETCH(bool, set);
        QVERIFY(registerTimedated());
        timedated_->errorName = errorName;
        timedated_->errorMessage = QStringLiteral("Interactive authentication required.");
        ClockChange change = ClockChange::stepBy(1'500'000'000);
        change.unattended = true;
        Answers answers;
        ask(change, answers);
        QTRY_COMPARE(answers.count, 1);
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        QVERIFY(!timedated_->setTimeCalls.first().interactive);
        QVERIFY(!timedated_->setTimeCalls.first().interactiveAuthorizationAllowed);
        QCOMPARE(answers.last.set, set);
        if (!set)
            QCOMPARE(answers.last.reason, QStringLiteral("not authorised to set the clock unattended"));
        QVERIFY(!clock_->waiting());
    }

    // A time to set becomes the offset from the clock when it arrived: an hour ahead is asked
    // for as an hour forward, not as an absolute time that the prompt would make stale.
    void asksForATimeToSetAsTheOffsetMeasuredOnArrival()
    {
        QVERIFY(registerTimedated());
        const QDateTime inAnHour = QDateTime::currentDateTimeUtc().addSecs(3600);
        const QDate date = inAnHour.date();
        const QTime time = inAnHour.time();
        const SystemTime utc {std::uint16_t(date.year()), std::uint16_t(date.month()), 0,
            std::uint16_t(date.day()), std::uint16_t(time.hour()), std::uint16_t(time.minute()),
            std::uint16_t(time.second()), std::uint16_t(time.msec())};
        Answers answers;
        ask(ClockChange::setTo(utc), answers);
        QTRY_COMPARE(answers.count, 1);
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        const FakeTimedated::SetTimeCall call = timedated_->setTimeCalls.first();
        QVERIFY(call.relative);
        QVERIFY2(call.usecs > 3'599'000'000 && call.usecs <= 3'600'000'000,
            qPrintable(QString::number(call.usecs)));
    }

    void neverAnswersAGoneReceiver()
    {
        QVERIFY(registerTimedated());
        timedated_->answerAfterMs = 200;
        auto receiver = std::make_unique<QObject>();
        Answers answers;
        ask(ClockChange::stepBy(1'000'000), answers, receiver.get());
        receiver.reset();
        QTRY_COMPARE(timedated_->setTimeCalls.size(), 1);
        QTRY_VERIFY(!clock_->waiting());
        QCOMPARE(answers.count, 0);
    }

    // A program with the privilege sets the clock itself once timedated has said that nothing keeps
    // it, and never under a time service: a root program's step would fight it.
    void setsTheClockItselfWhenPermitted_data()
    {
        QTest::addColumn<int>("directError");
        QTest::addColumn<int>("timedated"); // 0 off, 1 network time on, 2 synchronised, 3 not there
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("reason");
        const QString keepsItsOwnTime
            = QStringLiteral("the system keeps its own time (network time synchronisation is on); the "
                             "measured offset was +0.007 s (the PC clock is behind)");
        QTest::newRow("set") << 0 << 0 << true << QString();
        QTest::newRow("set without timedated") << 0 << 3 << true << QString();
        // The system's own words for the error, in the operator's language ("Invalid argument" in C).
        QTest::newRow("refused by the kernel")
            << EINVAL << 0 << false
            << QStringLiteral("the clock could not be set: ") + QString::fromLocal8Bit(std::strerror(EINVAL));
        QTest::newRow("network time on: not set") << 0 << 1 << false << keepsItsOwnTime;
        QTest::newRow("clock synchronised by a service: not set") << 0 << 2 << false << keepsItsOwnTime;
    }

    void setsTheClockItselfWhenPermitted()
    {
        QFETCH(int, directError);
        QFETCH(int, timedated);
        QFETCH(bool, set);
        QFETCH(QString, reason);
        if (timedated != 3)
            QVERIFY(registerTimedated());
        timedated_->networkTime = timedated == 1;
        timedated_->synchronised = timedated == 2;
        directError_ = directError;
        Answers answers;
        // A time to set goes as the step it makes from now, whenever it is made.
        ask(ClockChange::stepBy(7'000'000), answers);
        QTRY_COMPARE(answers.count, 1);
        QCOMPARE(answers.last.set, set);
        QCOMPARE(answers.last.reason, reason);
        QCOMPARE(directCalls_.size(), timedated == 1 || timedated == 2 ? 0 : 1);
        if (!directCalls_.isEmpty())
            QCOMPARE(directCalls_.first().offsetNsecs, 7'000'000);
        QTest::qWait(50);
        QVERIFY(timedated_->setTimeCalls.isEmpty());
        QVERIFY(!clock_->waiting());
    }

    void refusesADateThatDoesNotExist()
    {
        Answers answers;
        ask(ClockChange::setTo(SystemTime {2001, 2, 0, 30, 12, 0, 0, 0}), answers);
        QCOMPARE(answers.count, 1);
        QVERIFY(!answers.last.set);
        QCOMPARE(answers.last.reason, QStringLiteral("the time to set is not a valid date"));
        QVERIFY(directCalls_.isEmpty());
    }

    // timedated held the first call past the setter's time-out; a retry then sent a second relative
    // step, and both were applied once polkit approved: +4 s instead of +2 s.
    void neverAsksForASecondStepWhileTheFirstMayStillBeApplied()
    {
        QVERIFY(registerTimedated());
        timedated_->answerAfterMs = 1500;
        clock_->setAnswerTimeout(300);
        Answers first, second, third;
        ask(ClockChange::stepBy(2'000'000'000), first);
        QTRY_COMPARE(first.count, 1);
        QVERIFY(!first.last.set);
        QCOMPARE(first.last.reason,
            QStringLiteral("systemd-timedated gave no answer in time; the request is still pending and may "
                           "yet be applied"));
        QVERIFY(clock_->waiting());

        ask(ClockChange::stepBy(2'000'000'000), second);
        QCOMPARE(second.count, 1);
        QVERIFY(!second.last.set);
        QCOMPARE(second.last.reason,
            QStringLiteral("an earlier clock change is still pending with systemd-timedated and may yet be "
                           "applied; no other is asked for until it is answered"));
        QTRY_VERIFY_WITH_TIMEOUT(!clock_->waiting(), 5000);
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        QCOMPARE(first.count, 1); // its answer was given already

        ask(ClockChange::stepBy(2'000'000'000), third);
        QTRY_COMPARE_WITH_TIMEOUT(third.count, 1, 5000);
        QCOMPARE(timedated_->setTimeCalls.size(), 2);
    }

    // timedated applied a step after the setter had told the program it was late: the program
    // logged a failure and never heard that its clock had moved. Whoever listens hears it now.
    void aLateAnswerReachesWhoeverListensForIt_data()
    {
        QTest::addColumn<bool>("listens");
        QTest::newRow("listening") << true;
        QTest::newRow("not listening") << false;
    }
    void aLateAnswerReachesWhoeverListensForIt()
    {
        QFETCH(bool, listens);
        QVERIFY(registerTimedated());
        timedated_->answerAfterMs = 800;
        clock_->setAnswerTimeout(200);
        Answers answers;
        Answers late;
        ClockChange change = ClockChange::stepBy(2'000'000'000);
        if (listens)
            change.lateAnswer = [&late](const ClockChangeResult &result) {
                ++late.count;
                late.last = result;
            };
        ask(change, answers);
        QTRY_COMPARE(answers.count, 1);
        QVERIFY(answers.last.reason.contains(QLatin1String("may yet be applied")));
        QCOMPARE(late.count, 0);

        QTRY_VERIFY_WITH_TIMEOUT(!clock_->waiting(), 5000);
        QCOMPARE(timedated_->setTimeCalls.size(), 1);
        QCOMPARE(answers.count, 1);
        QCOMPARE(late.count, listens ? 1 : 0);
        QVERIFY(!listens || late.last.set);
    }

    // A bus that takes the connection and never answers used to hold the UI thread for minutes.
    void keepsTickingWhenTheBusNeverAnswers()
    {
        QSemaphore release;
        bool opened = false;
        TimedatedClock clock(
            [&release, &opened] {
                release.acquire(); // a bus that answers only when the test ends
                opened = true;
                return QDBusConnection(QStringLiteral("no such bus"));
            },
            [](const ClockChange &) { return EPERM; });
        clock.setBusTimeout(300);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        Answers answers;
        clock.change(ClockChange::stepBy(1'000'000), &receiver_, [&answers](const ClockChangeResult &result) {
            ++answers.count;
            answers.last = result;
        });
        QTRY_COMPARE(answers.count, 1);
        QVERIFY(!answers.last.set);
        QCOMPARE(answers.last.reason, QStringLiteral("the system bus gave no answer within 0.3 s"));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(!opened);
        release.release();
    }

    // Root may step the clock, but not under chrony's or timesyncd's feet.
    void leavesAClockThatATimeServiceKeepsAlone()
    {
        QVERIFY(registerTimedated());
        directError_ = 0;
        int asked = 0;
        TimedatedClock clock([this] { return bus_->connect(QStringLiteral("root program")); },
            [this](const ClockChange &change) {
                directCalls_ << change;
                return 0;
            },
            [&asked] {
                ++asked;
                return true;
            });
        Answers answers;
        clock.change(
            ClockChange::stepBy(412'300'000), &receiver_, [&answers](const ClockChangeResult &result) {
                ++answers.count;
                answers.last = result;
            });
        QCOMPARE(answers.count, 1);
        QVERIFY(!answers.last.set);
        QCOMPARE(answers.last.reason,
            QStringLiteral("the system keeps its own time (network time synchronisation is on); the measured "
                           "offset was +0.412 s (the PC clock is behind)"));
        QCOMPARE(asked, 1);
        QVERIFY(directCalls_.isEmpty());
        QVERIFY(timedated_->setTimeCalls.isEmpty());
    }

    void refusesAtOnceWithoutABus()
    {
        TimedatedClock clock(
            QDBusConnection(QStringLiteral("no such bus")), [](const ClockChange &) { return EPERM; });
        int count = 0;
        ClockChangeResult result;
        clock.change(ClockChange::stepBy(1), &receiver_, [&](const ClockChangeResult &r) {
            ++count;
            result = r;
        });
        QTRY_COMPARE(count, 1);
        QVERIFY(!result.set);
        QCOMPARE(result.reason,
            QStringLiteral("the program may not set the clock, and there is no system bus to ask "
                           "systemd-timedated on"));
    }
};

QTEST_GUILESS_MAIN(TimedatedClockTest)
#include "timedatedclocktest.moc"
