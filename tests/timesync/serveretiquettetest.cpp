#include "core_test_environment.h"
#include "server_etiquette.h"

#include <QSettings>
#include <QTest>

namespace {

const QString Nist = QStringLiteral("132.163.97.1:123");
const QString Other = QStringLiteral("127.0.0.1:123");
const QByteArray ThisBoot = "8b0f7c52-4c4e-4d7a-9b55-2f0c3e1d9a01";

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

    // Each ServerEtiquette here is a run of the program of its own: only the settings pass between them.
    void theNextRunWaitsForTheServersTurn()
    {
        CoreTestEnvironment env;
        ServerEtiquette first([this] { return nowMs_; }, true, ThisBoot);
        first.queried(Nist);
        nowMs_ += 300;
        // A time of day set decades off between the runs changes nothing.
        env.clock().set(env.clock().now().addYears(30));
        ServerEtiquette second([this] { return nowMs_; }, true, ThisBoot);
        QCOMPARE(second.waitMs(Nist), 3700);
        QCOMPARE(second.waitMs(Other), 0);
        nowMs_ += 3700;
        QCOMPARE(second.waitMs(Nist), 0);
    }

    void theNextRunHeedsARate()
    {
        CoreTestEnvironment env(QDateTime(QDate(2026, 12, 14), QTime(2, 40, 0, 123), Qt::UTC));
        ServerEtiquette first([this] { return nowMs_; }, true, ThisBoot);
        first.queried(Nist);
        first.slowDown(Nist);
        nowMs_ += 200;
        ServerEtiquette second([this] { return nowMs_; }, true, ThisBoot);
        QCOMPARE(second.spacingMs(Nist), 8000);
        QCOMPARE(second.waitMs(Nist), 7800);
        QCOMPARE(second.notNowLine(Nist, QStringLiteral("132.163.97.1"), 7800),
            QStringLiteral(
                "   not asking 132.163.97.1 now: it was asked 0.2 s ago, and is asked at most once "
                "every 8 s; try again after 02:40:08 UTC"));
    }

    // The record as the settings file holds it: the boot's id and the clock's reading in ms. One of
    // another boot, or one that is not a time of this boot, says nothing.
    void readsOnlyThisBootsRecordOfAQuery_data()
    {
        QTest::addColumn<QVariant>("record");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("this boot, 1 s ago")
            << QVariant(QString::fromLatin1(ThisBoot) + " 49000") << qint64(3000);
        QTest::newRow("another boot")
            << QVariant(QStringLiteral("0d3e4c1a-77b2-4f60-8c1d-5e9a0b6f2c44 49000")) << qint64(0);
        QTest::newRow("no boot") << QVariant(QStringLiteral("49000")) << qint64(0);
        QTest::newRow("not a number") << QVariant(QString::fromLatin1(ThisBoot) + " soon") << qint64(0);
        QTest::newRow("yet to come") << QVariant(QString::fromLatin1(ThisBoot) + " 9000000") << qint64(0);
        QTest::newRow("a list") << QVariant(QStringList {QString::fromLatin1(ThisBoot), "49000"})
                                << qint64(0);
        QTest::newRow("empty") << QVariant(QString()) << qint64(0);
    }
    void readsOnlyThisBootsRecordOfAQuery()
    {
        QFETCH(QVariant, record);
        QFETCH(qint64, waitMs);
        CoreTestEnvironment env;
        QSettings(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"))
            .setValue(QStringLiteral("etiquette/132.163.97.1%3A123/lastQuery"), record);
        const ServerEtiquette etiquette([this] { return nowMs_; }, true, ThisBoot);
        QCOMPARE(etiquette.waitMs(Nist), waitMs);
    }
};

QTEST_APPLESS_MAIN(ServerEtiquetteTest)
#include "serveretiquettetest.moc"
