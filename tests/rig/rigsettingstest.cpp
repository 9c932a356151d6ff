/*
 * Tests the rig-settings layer three ways. checkRigSettings judges each mix of model, port and
 * speed and names the problem found. saveRigSettings and loadRigSettings round-trip a choice
 * through QSettings. rigModels is compared with what Hamlib's rigctl -l prints. init gives every
 * test a fresh settings folder, so the off-by-default check never sees values saved by another
 * test.
 */
#include "core_test_environment.h"
#include "rig_models.h"
#include "rig_settings.h"
#include "rigctld_server.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

// The rig settings: what can be used, where they are kept, and Hamlib's list of models they choose from.
class RigSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void checksSettingsAgainstTheModel_data();
    void checksSettingsAgainstTheModel();
    void areOffUntilTurnedOnAndKeptUnderRig();
    void offersEveryModelThatRigctlLists();

private:
    std::unique_ptr<CoreTestEnvironment> env_; // the user's settings in a folder of its own
};

// Registering the enum lets it serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(RigSettingsProblem)

void RigSettingsTest::init()
{
    // The old environment is destroyed before the new one is made, so the two never exist at the
    // same time.
    env_.reset();
    env_ = std::make_unique<CoreTestEnvironment>();
}

void RigSettingsTest::checksSettingsAgainstTheModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("speed");
    QTest::addColumn<RigSettingsProblem>("problem");
    using P = RigSettingsProblem;
    // Model 1: Hamlib's dummy rig; 2: its network rig; 1020: Yaesu FT-817, 4800-38400 baud;
    // 3073: Icom IC-7300, 4800-115200 baud.
    QTest::newRow("rigctld by address") << 2 << "127.0.0.1:4532" << 0 << P::None;
    QTest::newRow("rigctld by name") << 2 << "localhost:4532" << 0 << P::None;
    QTest::newRow("rigctld on IPv6") << 2 << "[::1]:4532" << 0 << P::None;
    QTest::newRow("no port number") << 2 << "127.0.0.1" << 0 << P::BadAddress;
    // Ports must lie in 1 to 65535; 0 and 65536 fall outside that range.
    QTest::newRow("port 0") << 2 << "127.0.0.1:0" << 0 << P::BadAddress;
    QTest::newRow("port 65536") << 2 << "127.0.0.1:65536" << 0 << P::BadAddress;
    QTest::newRow("no host") << 2 << ":4532" << 0 << P::BadAddress;
    // Without brackets, the IPv6 host cannot be told apart from the port, so it is refused.
    QTest::newRow("bare IPv6") << 2 << "::1:4532" << 0 << P::BadAddress;
    QTest::newRow("a device for rigctld") << 2 << "/dev/ttyUSB0" << 0 << P::BadAddress;
    QTest::newRow("dummy needs no port") << 1 << "" << 0 << P::None;
    QTest::newRow("serial rig") << 3073 << "/dev/ttyUSB0" << 19200 << P::None;
    // A port of only spaces counts as no device at all.
    QTest::newRow("serial rig, no device") << 3073 << "  " << 19200 << P::NoDevice;
    QTest::newRow("FT-817 at 38400") << 1020 << "/dev/ttyUSB0" << 38400 << P::None;
    QTest::newRow("FT-817 at 57600") << 1020 << "/dev/ttyUSB0" << 57600 << P::BadSpeed;
    QTest::newRow("IC-7300 at 115200") << 3073 << "/dev/ttyUSB0" << 115200 << P::None;
    QTest::newRow("IC-7300 at 2400") << 3073 << "/dev/ttyUSB0" << 2400 << P::BadSpeed;
    // A speed inside the model's range is still refused when it is not a standard serial speed.
    QTest::newRow("not a serial speed") << 3073 << "/dev/ttyUSB0" << 12345 << P::BadSpeed;
    QTest::newRow("unknown model") << 999999 << "127.0.0.1:4532" << 0 << P::UnknownModel;
}

void RigSettingsTest::checksSettingsAgainstTheModel()
{
    QFETCH(int, model);
    QFETCH(QString, port);
    QFETCH(int, speed);
    QFETCH(RigSettingsProblem, problem);
    // The braces build RigSettings as enabled, model, port, speed, in that order.
    QCOMPARE(checkRigSettings({true, model, port, speed}), problem);
}

void RigSettingsTest::areOffUntilTurnedOnAndKeptUnderRig()
{
    // In a fresh settings folder nothing has been saved, so the rig starts turned off.
    QVERIFY(!loadRigSettings().enabled);

    const RigSettings chosen {true, 3073, QStringLiteral("/dev/ttyUSB1"), 19200};
    saveRigSettings(chosen);
    QCOMPARE(loadRigSettings(), chosen);
    // Reading the store directly pins the key names under the rig group, not only the round trip.
    QSettings kept(QStringLiteral("Sparvane"), QStringLiteral("Sparvane"));
    QCOMPARE(kept.value(QStringLiteral("rig/enabled")).toBool(), true);
    QCOMPARE(kept.value(QStringLiteral("rig/model")).toInt(), 3073);
    QCOMPARE(kept.value(QStringLiteral("rig/port")).toString(), QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(kept.value(QStringLiteral("rig/speed")).toInt(), 19200);
}

void RigSettingsTest::offersEveryModelThatRigctlLists()
{
    // A missing rigctl fails the test instead of skipping it, so the model list is never left
    // unchecked.
    if (RigctldServer::client().isEmpty())
        QFAIL("rigctl is not installed (libhamlib-utils)");
    QProcess rigctl;
    rigctl.start(RigctldServer::client(), {QStringLiteral("-l")});
    QVERIFY(rigctl.waitForFinished(10'000));
    QList<int> listed;
    // Model rows start with optional spaces and a number followed by whitespace; header lines do
    // not match.
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s"));
    for (const QString &line :
        QString::fromLocal8Bit(rigctl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            listed << match.captured(1).toInt();
    }
    // More than 200 rows guards against a listing that came back empty or was not parsed.
    QVERIFY(listed.size() > 200);
    QCOMPARE(rigModels().size(), listed.size());
    for (int number : std::as_const(listed))
        QVERIFY2(findRigModel(number), qPrintable(QString::number(number)));

    QCOMPARE(findRigModel(1)->displayName(), QStringLiteral("Hamlib Dummy"));
    QCOMPARE(findRigModel(2)->port, RigPortKind::Network);
    QCOMPARE(findRigModel(3073)->displayName(), QStringLiteral("Icom IC-7300"));
    QCOMPARE(findRigModel(3073)->port, RigPortKind::Serial);
    // By manufacturer, then model: the operator finds a rig where the radio's name puts it.
    for (qsizetype i = 1; i < rigModels().size(); ++i)
        QVERIFY(QString::compare(
                    rigModels().at(i - 1).manufacturer, rigModels().at(i).manufacturer, Qt::CaseInsensitive)
            <= 0);
}

QTEST_GUILESS_MAIN(RigSettingsTest)
#include "rigsettingstest.moc"
