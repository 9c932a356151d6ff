#include "server_etiquette.h"

#include <QTest>

namespace {

const QString Nist = QStringLiteral("132.163.97.1:123");
const QString Other = QStringLiteral("127.0.0.1:123");

} // namespace

class ServerEtiquetteTest : public QObject
{
    Q_OBJECT
    qint64 nowMs_ = 0;

private slots:
    void init() { nowMs_ = 50'000; }

    // NIST refuses clients that ask more than once every 4 seconds.
    void spacesQueriesToOneServerBy4Seconds()
    {
        ServerEtiquette etiquette([this] { return nowMs_; });
        QCOMPARE(etiquette.waitMs(Nist), 0);
        etiquette.queried(Nist);
        QCOMPARE(etiquette.waitMs(Nist), 4000);
        nowMs_ += 1300;
        QCOMPARE(etiquette.waitMs(Nist), 2700);
        QCOMPARE(etiquette.waitMs(Other), 0); // another server is another matter
        nowMs_ += 2700;
        QCOMPARE(etiquette.waitMs(Nist), 0);
    }

    void rateDoublesTheSpacingEachTime()
    {
        ServerEtiquette etiquette([this] { return nowMs_; });
        etiquette.queried(Nist);
        etiquette.slowDown(Nist);
        QCOMPARE(etiquette.spacingMs(Nist), 8000);
        QCOMPARE(etiquette.waitMs(Nist), 8000);
        etiquette.slowDown(Nist);
        QCOMPARE(etiquette.spacingMs(Nist), 16'000);
        QCOMPARE(etiquette.spacingMs(Other), 4000);
        for (int i = 0; i < 20; ++i)
            etiquette.slowDown(Nist);
        QCOMPARE(etiquette.spacingMs(Nist), 1'024'000);
    }

    void remembersARefusalUntilForgotten()
    {
        ServerEtiquette etiquette([this] { return nowMs_; });
        QVERIFY(!etiquette.refusal(Nist));
        etiquette.refuse(Nist, QStringLiteral("kiss-o'-death DENY: the server refuses this client"));
        nowMs_ += 24 * 3600 * 1000;
        QCOMPARE(etiquette.refusal(Nist).value_or(ServerEtiquette::Refusal {}).why,
            QStringLiteral("kiss-o'-death DENY: the server refuses this client"));
        QVERIFY(!etiquette.refusal(Other));
        etiquette.forget();
        QVERIFY(!etiquette.refusal(Nist));
    }
};

QTEST_APPLESS_MAIN(ServerEtiquetteTest)
#include "serveretiquettetest.moc"
