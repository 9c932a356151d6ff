#include "step_limit.h"
#include "sync_log.h"

#include <QTest>

// Which lines of the sync log end an exchange, and how: what a screen reader is told once per exchange.
class SyncLogTest : public QObject
{
    Q_OBJECT
private slots:
    void outcomeOfEachKindOfLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("outcome");
        const int none = int(syncLog::Outcome::None);
        const int success = int(syncLog::Outcome::Success);
        const int failure = int(syncLog::Outcome::Failure);
        QTest::newRow("success") << syncLog::SuccessLine << success;
        QTest::newRow("check's result")
            << QStringLiteral("clock checked: offset +12.3 ms (this clock is behind), not set.") << success;
        QTest::newRow("socket error")
            << syncLog::ErrorPrefix + QStringLiteral("Connection refused") << failure;
        QTest::newRow("setter's refusal")
            << QStringLiteral("      clock not set: the request to set the clock was not authorised")
            << failure;
        QTest::newRow("setter failed")
            << QStringLiteral("SetSystemTime failed. Clock not synchronized") << failure;
        QTest::newRow("step refused") << StepLimit::RefusedLine << failure;
        QTest::newRow("no valid time")
            << QStringLiteral("No valid time received. Clock not synchronised") << failure;
        QTest::newRow("bad Time reply")
            << QStringLiteral("Time passed not valid. Clock not synchronised") << failure;
        // Along the way: the exchange may still end either way.
        QTest::newRow("opening") << QStringLiteral("opening connection") << none;
        QTest::newRow("refused reply")
            << QStringLiteral("      reply refused: the server is not synchronised") << none;
        QTest::newRow("hint") << syncLog::HintPrefix + QStringLiteral("try another server") << none;
        QTest::newRow("sockets closed") << syncLog::SocketsClosed << none;
        QTest::newRow("empty") << QString() << none;
    }

    void outcomeOfEachKindOfLine()
    {
        QFETCH(QString, line);
        QTEST(int(syncLog::outcomeOf(line)), "outcome");
    }
};

QTEST_GUILESS_MAIN(SyncLogTest)
#include "synclogtest.moc"
