/*
 * Tests the command line two ways: run calls runCommandLine in this process with string-backed
 * streams, and runProgram starts the built executable with QProcess, taking its exit code and both
 * output streams. Both give a Run that the slots compare against expected text, JSON fields and
 * reference distances and bearings. Successful runs exit with 0 and write only to standard output;
 * bad input exits with 2, writes nothing to standard output and starts its message with the
 * program name and a colon.
 */
#include "locatron_command_line.h"
#include "geodesics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTextStream>

// Locatron's command line: what it prints, and its exit status, both as a function and as the
// program built beside the tests.
class LocatronCommandLineTest : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        // Empty when runCommandLine returns no status, which the no-arguments test expects, or
        // when the started program did not finish normally.
        std::optional<int> status;
        QString out;
        QString err;
    };

    static Run run(const QStringList &arguments)
    {
        Run r;
        // The streams buffer, so they are flushed before the strings are read; without that the
        // output could be missing.
        QTextStream out(&r.out), err(&r.err);
        r.status = runCommandLine(arguments, out, err);
        out.flush();
        err.flush();
        return r;
    }

    static Run runProgram(const QStringList &arguments)
    {
        QProcess program;
        program.start(QStringLiteral(LOCATRON_PROGRAM), arguments);
        // A timeout after 30 seconds or a crash gives an empty status, so checks for 0 or 2 fail
        // instead of reading an exit code that means nothing.
        if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit)
            return {std::nullopt, {}, QStringLiteral("did not finish normally")};
        return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
    }

private slots:
    // Run as the real program so the JSON comes from the built executable; each figure must be
    // within 0.1 of the reference.
    void jsonAgreesWithGeodSolve()
    {
        // GeodSolve -i for the centres of FN31pr and JO65ha: 6081100.036 m, azimuth 44.5751444°;
        // one full turn of that geodesic less the short path: 33908285.688 m.
        const Run r
            = runProgram({QStringLiteral("--json"), QStringLiteral("FN31pr"), QStringLiteral("JO65ha")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        // Exactly one line: the JSON object is printed on a single line ending in a newline.
        QVERIFY(r.out.endsWith(QLatin1Char('\n')) && r.out.count(QLatin1Char('\n')) == 1);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value(QStringLiteral("from")).toString(), QStringLiteral("FN31pr"));
        QCOMPARE(o.value(QStringLiteral("to")).toString(), QStringLiteral("JO65ha"));
        for (const char *key : {"distance_km", "long_path_km", "bearing_deg", "long_path_bearing_deg"})
            QVERIFY2(o.value(QLatin1String(key)).isDouble(), key);
        QVERIFY(std::abs(o.value(QStringLiteral("distance_km")).toDouble() - 6081.100036) < 0.1);
        QVERIFY(std::abs(o.value(QStringLiteral("bearing_deg")).toDouble() - 44.5751444) < 0.1);
        QVERIFY(std::abs(o.value(QStringLiteral("long_path_km")).toDouble() - 33908.285688) < 0.1);
        // The long path starts out in the opposite direction: 44.5751444 + 180.
        QVERIFY(std::abs(o.value(QStringLiteral("long_path_bearing_deg")).toDouble() - 224.5751444) < 0.1);
    }

    void locatorsKeepTheirCanonicalCase()
    {
        // The option may stand between the places.
        const Run r = run({QStringLiteral("fn31PR"), QStringLiteral("--json"), QStringLiteral("jo65HA")});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("from")).toString(), QStringLiteral("FN31pr"));
        QCOMPARE(o.value(QStringLiteral("to")).toString(), QStringLiteral("JO65ha"));
    }

    void readableLineHasDistancesAndBothBearings()
    {
        const Run r = run({QStringLiteral("FN31pr"), QStringLiteral("JO65ha")});
        QCOMPARE(r.status, 0);
        // Miles are kilometres divided by 1.609344: 6081.1 km is 3778.6 mi and 33908.3 km is
        // 21069.6 mi, each shown to one decimal.
        QCOMPARE(r.out,
            QStringLiteral("FN31pr to JO65ha: 6081.1 km (3778.6 mi), bearing 44.6°; long path 33908.3 km "
                           "(21069.6 mi), bearing 224.6°\n"));
    }

    void positionGivesItsLocator_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::newRow("two numbers") << QStringList {"41.714", "-72.727"} << "FN31pr FN31pr21\n";
        QTest::newRow("one argument") << QStringList {"41.714,-72.727"} << "FN31pr FN31pr21\n";
        // Separate arguments are read together as one position.
        QTest::newRow("minutes and seconds")
            << QStringList {"41", "42", "50", "N", "72", "43", "37", "W"} << "FN31pr FN31pr21\n";
        QTest::newRow("a locator") << QStringList {
            "fn31pr"} << "FN31pr: centre 41.729167,-72.708333, south-west corner 41.708333,-72.750000\n";
    }
    void positionGivesItsLocator()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        const Run r = run(arguments);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, out);
    }

    void twoPositionsGiveAPath()
    {
        const Run r
            = run({QStringLiteral("--json"), QStringLiteral("41.714 -72.727"), QStringLiteral("JO65ha")});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("from")).toString(), QStringLiteral("41.714,-72.727"));
        const Path path = pathBetween({41.714, -72.727}, {55.0208333333333, 12.625});
        // The JSON distance is rounded to three decimals, a whole metre, so it is compared exactly
        // against the same rounding.
        QCOMPARE(
            o.value(QStringLiteral("distance_km")).toDouble(), std::round(path.distanceKm * 1000) / 1000);
    }

    void badInputExitsWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("words");
        // Characters are counted from 1, so the S at index 1 is character 2.
        QTest::newRow("field past R") << QStringList {"FS31pr", "JO65ha"} << "FS31pr: character 2 ('S')";
        QTest::newRow("target subsquare past X")
            << QStringList {"FN31pr", "JO65hz"} << "JO65hz: character 6 ('z')";
        QTest::newRow("latitude 90") << QStringList {"90", "0"} << "latitude";
        QTest::newRow("one number") << QStringList {"41.7"} << "two numbers";
        QTest::newRow("empty argument") << QStringList {""} << "no position";
        QTest::newRow("three places") << QStringList {"FN31", "JO65", "PM95"} << "one or two places, not 3";
        // An unknown option also names the help option as the next step.
        QTest::newRow("unknown option") << QStringList {"--metric", "FN31", "JO65"}
                                        << "unrecognized option '--metric'\nTry 'Locatron --help'";
        QTest::newRow("json alone") << QStringList {"--json"} << "needs one or two places";
        QTest::newRow("a lone dash") << QStringList {"-"} << "digits";
    }
    void badInputExitsWithTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, words);
        const Run r = run(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QStringLiteral("Locatron: ")) && r.err.contains(words), qPrintable(r.err));
    }

    void programExitsWithTwoOnBadInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("bad locator") << QStringList {"FN31py", "JO65ha"};
        QTest::newRow("latitude 90") << QStringList {"90", "0"};
        // Bytes that are not a place, and a 100,000-digit number, must end in status 2 rather than
        // a crash or the 30-second timeout.
        QTest::newRow("not a place") << QStringList {"\xF0\x9F\x93\xA1", "\x01\x02"};
        QTest::newRow("very long") << QStringList {QString(100000, QLatin1Char('9'))};
        // Even an option pair that Qt GUI programs usually take for themselves is refused here
        // with status 2.
        QTest::newRow("unknown option") << QStringList {"-platform", "offscreen"};
    }
    void programExitsWithTwoOnBadInput()
    {
        QFETCH(QStringList, arguments);
        const Run r = runProgram(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith(QStringLiteral("Locatron: ")));
    }

    // As sparvane answers them, and without a display.
    void helpAndVersionExitWithZero_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("start");
        QTest::newRow("help") << QStringList {"--help"} << "Usage: Locatron ";
        // The help option wins over a bad place and the version option; the version option wins
        // over places.
        QTest::newRow("help wins") << QStringList {"FS31", "--version", "--help"} << "Usage: Locatron ";
        QTest::newRow("version") << QStringList {"--version"} << "Locatron (Sparvane) 1.0\n";
        QTest::newRow("version over places") << QStringList {"--json", "FN31", "--version"}
                                             << "Locatron (Sparvane) 1.0\n";
    }
    void helpAndVersionExitWithZero()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, start);
        const Run r = runProgram(arguments);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(start), qPrintable(r.out));
        QVERIFY(r.err.isEmpty());
    }

    void oneSquareTwiceIsOnePlace()
    {
        const Run text = run({QStringLiteral("FN31pr"), QStringLiteral("fn31PR")});
        QCOMPARE(text.status, 0);
        // Two spellings of one locator read to the same canonical locator and are reported as one
        // place.
        QCOMPARE(text.out, QStringLiteral("FN31pr and FN31pr are the same place\n"));
        const Run json = run({QStringLiteral("--json"), QStringLiteral("JO65ha"), QStringLiteral("JO65ha")});
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("same_place")).toBool(), true);
        QCOMPARE(o.value(QStringLiteral("distance_km")).toDouble(), 0.0);
        // With no distance apart there is no bearing or long path, so those fields are null.
        QVERIFY(o.value(QStringLiteral("bearing_deg")).isNull());
        QVERIFY(o.value(QStringLiteral("long_path_km")).isNull());
        const Run apart = run({QStringLiteral("--json"), QStringLiteral("JO65ha"), QStringLiteral("JO65hb")});
        // A neighbouring subsquare is not the same place; the comparison is against a JSON false
        // value.
        QCOMPARE(QJsonDocument::fromJson(apart.out.toUtf8()).object().value(QStringLiteral("same_place")), false);
    }

    // No arguments leave runCommandLine without a status, which is the case this test names as
    // opening the window.
    void noArgumentsOpenTheWindow() { QCOMPARE(run({}).status, std::nullopt); }
};

QTEST_GUILESS_MAIN(LocatronCommandLineTest)
#include "locatroncommandlinetest.moc"
