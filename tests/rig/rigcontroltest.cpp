#include "rig_control.h"
#include "rigctld_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// The rig control against real Hamlib: its dummy rig in this process, and rigctld's dummy rig reached
// through Hamlib's network rig, as an operator sharing a radio with other programs has it.
class RigControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tunesHamlibsDummyRigInProcess();
    void tunesEachBandThroughRigctld_data();
    void tunesEachBandThroughRigctld();
    void restoreGivesBackTheFrequencyAndModeFromBeforeTheFirstTune();
    void neverKeysTheTransmitter();
    void aNewerTuneReplacesOneStillWaiting();
    void deadRigctldIsReportedAndUsedAgainOnceBack();
    void silentRigIsReportedWhileTheEventLoopRuns();
    void rigTurnedOffIsNeverOpened();

private:
    [[nodiscard]] RigSettings throughRigctld() const { return {true, 2, rigctld_.address(), 9600}; }
    [[nodiscard]] RigReading tuneAndWait(RigControl &rig, qint64 hz);

    RigctldServer rigctld_;
};

void RigControlTest::initTestCase()
{
    QVERIFY2(rigctld_.start(), qPrintable(rigctld_.error()));
}

void RigControlTest::init()
{
    // Each case starts from the dummy rig's state at power-on, as rigctld has it.
    QVERIFY(rigctld_.tell({QStringLiteral("F"), QStringLiteral("145000000"), QStringLiteral("M"),
        QStringLiteral("FM"), QStringLiteral("15000")}));
}

void RigControlTest::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    rigctld_.kill();
    QVERIFY(rigctld_.start());
}

RigReading RigControlTest::tuneAndWait(RigControl &rig, qint64 hz)
{
    QSignalSpy tuned(&rig, &RigControl::tuned);
    QSignalSpy failed(&rig, &RigControl::failed);
    rig.tune(hz, RigMode::Cw);
    // Generous: a loaded machine may be slow to start rigctld's answer; a pass returns at once.
    if (!tuned.wait(20'000) || !failed.isEmpty())
        return {};
    return tuned.first().first().value<RigReading>();
}

void RigControlTest::tunesHamlibsDummyRigInProcess()
{
    RigControl rig;
    rig.configure({true, 1, QString(), 9600});
    const RigReading reading = tuneAndWait(rig, 21'150'000);
    QCOMPARE(reading.frequencyHz, qint64(21'150'000));
    QCOMPARE(reading.mode, QStringLiteral("CW"));

    QSignalSpy read(&rig, &RigControl::readingTaken);
    rig.readBack();
    QVERIFY(read.wait(5000));
    QCOMPARE(read.first().first().value<RigReading>().frequencyHz, qint64(21'150'000));
}

void RigControlTest::tunesEachBandThroughRigctld_data()
{
    QTest::addColumn<qint64>("hz");
    QTest::addColumn<QString>("asRigctlReadsIt");
    QTest::newRow("20 m") << qint64(14'100'000) << "14100000";
    QTest::newRow("17 m") << qint64(18'110'000) << "18110000";
    QTest::newRow("15 m") << qint64(21'150'000) << "21150000";
    QTest::newRow("12 m") << qint64(24'930'000) << "24930000";
    QTest::newRow("10 m") << qint64(28'200'000) << "28200000";
}

void RigControlTest::tunesEachBandThroughRigctld()
{
    QFETCH(qint64, hz);
    QFETCH(QString, asRigctlReadsIt);
    RigControl rig;
    rig.configure(throughRigctld());
    const RigReading reading = tuneAndWait(rig, hz);
    QCOMPARE(reading.frequencyHz, hz);
    QCOMPARE(reading.mode, QStringLiteral("CW"));
    // rigctl, on a connection of its own, sees the same.
    const QStringList answers = rigctld_.ask({QStringLiteral("f"), QStringLiteral("m")});
    QCOMPARE(answers.value(0), asRigctlReadsIt);
    QCOMPARE(answers.value(1), QStringLiteral("CW"));
}

void RigControlTest::restoreGivesBackTheFrequencyAndModeFromBeforeTheFirstTune()
{
    QVERIFY(rigctld_.tell({QStringLiteral("F"), QStringLiteral("7030000"), QStringLiteral("M"),
        QStringLiteral("USB"), QStringLiteral("2400")}));
    RigControl rig;
    rig.configure(throughRigctld());
    QCOMPARE(tuneAndWait(rig, 14'100'000).frequencyHz, qint64(14'100'000));
    QCOMPARE(tuneAndWait(rig, 28'200'000).frequencyHz, qint64(28'200'000));
    QSignalSpy restored(&rig, &RigControl::restored);
    rig.restore();
    QVERIFY(restored.wait(5000));
    QCOMPARE(rigctld_.ask({QStringLiteral("f"), QStringLiteral("m")}),
        QStringList({QStringLiteral("7030000"), QStringLiteral("USB"), QStringLiteral("2400")}));

    // After the restore the next tune starts a new span: its restore gives back 28.200 CW, not 7.030.
    QVERIFY(rigctld_.tell({QStringLiteral("F"), QStringLiteral("3560000"), QStringLiteral("M"),
        QStringLiteral("CW"), QStringLiteral("500")}));
    QCOMPARE(tuneAndWait(rig, 18'110'000).frequencyHz, qint64(18'110'000));
    rig.restore();
    QVERIFY(restored.wait(5000));
    QCOMPARE(rigctld_.ask({QStringLiteral("f")}).value(0), QStringLiteral("3560000"));
}

void RigControlTest::neverKeysTheTransmitter()
{
    RigControl rig;
    rig.configure(throughRigctld());
    for (qint64 hz : {14'100'000, 18'110'000, 21'150'000, 24'930'000, 28'200'000})
        QCOMPARE(tuneAndWait(rig, hz).frequencyHz, hz);
    QSignalSpy read(&rig, &RigControl::readingTaken);
    rig.readBack();
    QVERIFY(read.wait(5000));
    QCOMPARE(read.first().first().value<RigReading>().transmitting, std::optional<bool>(false));
    QSignalSpy restored(&rig, &RigControl::restored);
    rig.restore();
    QVERIFY(restored.wait(5000));
    // rigctl's own reading: PTT off, no split.
    QCOMPARE(rigctld_.ask({QStringLiteral("t")}).value(0), QStringLiteral("0"));
    QCOMPARE(rigctld_.ask({QStringLiteral("s")}).value(0), QStringLiteral("0"));
}

void RigControlTest::aNewerTuneReplacesOneStillWaiting()
{
    RigControl rig;
    rig.configure(throughRigctld());
    QCOMPARE(tuneAndWait(rig, 28'200'000).frequencyHz, qint64(28'200'000));
    QSignalSpy tuned(&rig, &RigControl::tuned);
    // The first goes at once; of the two that wait for it only the newer is worth sending.
    rig.tune(14'100'000, RigMode::Cw);
    rig.tune(18'110'000, RigMode::Cw);
    rig.tune(21'150'000, RigMode::Cw);
    QTRY_COMPARE_WITH_TIMEOUT(tuned.size(), 2, 5000);
    QTest::qWait(200);
    QCOMPARE(tuned.size(), 2);
    QCOMPARE(tuned.at(0).first().value<RigReading>().frequencyHz, qint64(14'100'000));
    QCOMPARE(tuned.at(1).first().value<RigReading>().frequencyHz, qint64(21'150'000));
    QCOMPARE(rigctld_.ask({QStringLiteral("f")}).value(0), QStringLiteral("21150000"));
}

void RigControlTest::deadRigctldIsReportedAndUsedAgainOnceBack()
{
    RigControl rig;
    rig.configure(throughRigctld());
    QCOMPARE(tuneAndWait(rig, 14'100'000).frequencyHz, qint64(14'100'000));

    rigctld_.kill();
    QSignalSpy failed(&rig, &RigControl::failed);
    QElapsedTimer asked;
    asked.start();
    rig.tune(18'110'000, RigMode::Cw);
    QVERIFY(asked.elapsed() < 200); // the request only queues
    QVERIFY(failed.wait(15'000));
    const auto problem = failed.first().first().value<RigProblem>();
    QCOMPARE(problem.kind, RigFailure::NotAnswering);
    QCOMPARE(problem.where, rigctld_.address());

    // The same control, nothing reconfigured: a rigctld that is back is used again. A rigctld just
    // started on a loaded machine can take more than the usual second to answer its first questions.
    rig.setTimeout(5000);
    QVERIFY2(rigctld_.start(), qPrintable(rigctld_.error()));
    QCOMPARE(tuneAndWait(rig, 21'150'000).frequencyHz, qint64(21'150'000));
    QCOMPARE(rigctld_.ask({QStringLiteral("f")}).value(0), QStringLiteral("21150000"));
}

void RigControlTest::silentRigIsReportedWhileTheEventLoopRuns()
{
    // A server that takes the connection and never answers, as a hung rigctld would.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    RigControl rig;
    rig.setTimeout(300);
    rig.configure({true, 2, QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), 9600});

    // The event loop keeps turning all the while: a 10 ms timer never misses a beat by much, where a
    // Hamlib call on this thread would stall it for the whole 300 ms time-out.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    ticker.start(10);

    QSignalSpy failed(&rig, &RigControl::failed);
    QElapsedTimer waited;
    waited.start();
    rig.tune(14'100'000, RigMode::Cw);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().first().value<RigProblem>().kind, RigFailure::NotAnswering);
    // Three time-outs at most (a stalled open), and well before the test's own patience.
    QVERIFY2(waited.elapsed() < 3 * 300 + 500, qPrintable(QString::number(waited.elapsed())));
    QVERIFY2(longestGap < 250, qPrintable(QString::number(longestGap)));
    qDeleteAll(held);
}

void RigControlTest::rigTurnedOffIsNeverOpened()
{
    RigControl rig;
    rig.configure({false, 2, rigctld_.address(), 9600});
    QSignalSpy failed(&rig, &RigControl::failed);
    rig.tune(14'100'000, RigMode::Cw);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().first().value<RigProblem>().kind, RigFailure::Off);
    QCOMPARE(rigctld_.ask({QStringLiteral("f")}).value(0), QStringLiteral("145000000"));
}

QTEST_GUILESS_MAIN(RigControlTest)
#include "rigcontroltest.moc"
