#include "host_services.h"

#include <QTest>

class HostServicesTest : public QObject
{
    Q_OBJECT
private slots:
    // A program that installed no host runs on: nothing is opened or set, and each refusal says why.
    void withoutAHostTheProgramRunsOnAndSaysWhy()
    {
        setHost(nullptr);
        setDefaultHost({});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no host services were installed")));
        bool failed = false;
        host().openAddress(QStringLiteral("https://example.org"), this, [&failed] { failed = true; });
        QVERIFY(failed);
        ClockChangeResult result = ClockChangeResult::done();
        host().changeClock(ClockChange::stepBy(1'000'000), this, [&result](const ClockChangeResult &r) { result = r; });
        QVERIFY(!result.set);
        QCOMPARE(result.reason, QStringLiteral("the program has no way to set the clock"));
    }
};

QTEST_GUILESS_MAIN(HostServicesTest)
#include "hostservicestest.moc"
