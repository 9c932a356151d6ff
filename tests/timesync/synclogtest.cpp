#include "step_limit.h"
#include "sync_log.h"

#include <QTest>

// Which lines of the sync log end an exchange, and how: what a screen reader is told once per
// exchange, in plain words.
class SyncLogTest : public QObject
{
    Q_OBJECT
private slots:
    void outcomeOfEachKindOfLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("spoken");
        const int none = int(syncLog::Outcome::None);
        const int success = int(syncLog::Outcome::Success);
        const int failure = int(syncLog::Outcome::Failure);
        QTest::newRow("success") << syncLog::SuccessLine << success << QStringLiteral("clock set");
        QTest::newRow("check's result")
            << QStringLiteral("clock checked: offset +12.3 ms (this clock is behind), not set.") << success
            << QStringLiteral("clock checked: offset +12.3 ms (this clock is behind), not set.");
        QTest::newRow("socket error")
            << syncLog::ErrorPrefix + QStringLiteral("Connection refused") << failure
            << QStringLiteral("clock not set: error received: Connection refused");
        QTest::newRow("setter's refusal")
            << QStringLiteral("      clock not set: the request to set the clock was not authorised")
            << failure << QStringLiteral("clock not set: the request to set the clock was not authorised");
        QTest::newRow("setter failed") << QStringLiteral("SetSystemTime failed. Clock not synchronized")
                                       << failure << QStringLiteral("clock not set: SetSystemTime failed");
        QTest::newRow("step refused")
            << StepLimit::RefusedLine << failure << QStringLiteral("clock not set: Step refused");
        QTest::newRow("no valid time") << QStringLiteral("No valid time received. Clock not synchronised")
                                       << failure << QStringLiteral("clock not set: No valid time received");
        QTest::newRow("bad Time reply") << QStringLiteral("Time passed not valid. Clock not synchronised")
                                        << failure << QStringLiteral("clock not set: Time passed not valid");
        // Along the way: the exchange may still end either way.
        QTest::newRow("opening") << QStringLiteral("opening connection") << none << QString();
        QTest::newRow("refused reply")
            << QStringLiteral("      reply refused: the server is not synchronised") << none << QString();
        QTest::newRow("hint") << syncLog::HintPrefix + QStringLiteral("try another server") << none
                              << QString();
        QTest::newRow("sockets closed") << syncLog::SocketsClosed << none << QString();
        QTest::newRow("empty") << QString() << none << QString();
    }

    void outcomeOfEachKindOfLine()
    {
        QFETCH(QString, line);
        QTEST(int(syncLog::outcomeOf(line)), "outcome");
        QTEST(syncLog::spokenOutcome(line), "spoken");
    }
};

QTEST_GUILESS_MAIN(SyncLogTest)
#include "synclogtest.moc"
