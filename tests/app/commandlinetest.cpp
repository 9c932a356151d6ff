/*
 * Checks the command line three ways: parseCommandLine on plain argument lists for the action
 * chosen and the mistake text, windowlessPlatform on a raw argv for the platform the program takes
 * when it shows no window, and the built program itself, run as a child process without a display,
 * for its exit status and first line of output. Each check reads its cases from the matching _data
 * function, one row per case.
 */
#include "command_line.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum with Qt's meta-type system, which QTest needs before Action can be a data
// column and be fetched.
Q_DECLARE_METATYPE(CommandLine::Action)

// The sparvane command line: --help, --version and --check-data in the usual GNU form, status 2 and
// a short usage message for anything else, and the window system's own options left to Qt.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void runsWithoutADisplayOnlyWhenNoWindowIsShown_data();
    void runsWithoutADisplayOnlyWhenNoWindowIsShown();
    void programAnswers_data();
    void programAnswers();
};

void CommandLineTest::readsTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    // Empty unless the action is Usage; it holds the text of the first bad argument found.
    QTest::addColumn<QString>("mistake");
    using A = CommandLine::Action;
    QTest::newRow("nothing starts the program") << QStringList() << A::Run << "";
    QTest::newRow("--help") << QStringList {"--help"} << A::Help << "";
    QTest::newRow("--version") << QStringList {"--version"} << A::Version << "";
    QTest::newRow("--check-data") << QStringList {"--check-data"} << A::CheckData << "";
    // When several known options are given, the order in the list does not matter: --help beats
    // --version, which beats --check-data.
    QTest::newRow("--help wins over --version") << QStringList {"--version", "--help"} << A::Help << "";
    QTest::newRow("--version wins over --check-data")
        << QStringList {"--check-data", "--version"} << A::Version << "";
    QTest::newRow("unknown long option")
        << QStringList {"--frobnicate"} << A::Usage << "unrecognized option '--frobnicate'";
    QTest::newRow("unknown short option") << QStringList {"-x"} << A::Usage << "unrecognized option '-x'";
    // A bad argument turns the whole line into Usage even when --help is also there.
    QTest::newRow("a mistake beside --help")
        << QStringList {"--help", "-x"} << A::Usage << "unrecognized option '-x'";
    QTest::newRow("operand") << QStringList {"contacts.mdb"} << A::Usage << "extra operand 'contacts.mdb'";
    QTest::newRow("lone dash is an operand") << QStringList {"-"} << A::Usage << "extra operand '-'";
    // After "--" every word is an operand, even one spelled like an option.
    QTest::newRow("-- ends the options")
        << QStringList {"--", "--help"} << A::Usage << "extra operand '--help'";
    // A bare "--" with nothing after it adds no operand, so the program runs as if given nothing.
    QTest::newRow("-- alone") << QStringList {"--"} << A::Run << "";
}

void CommandLineTest::readsTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, mistake);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.mistake, mistake);
}

void CommandLineTest::runsWithoutADisplayOnlyWhenNoWindowIsShown_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("ordinary run") << QByteArrayList {} << QByteArray();
    // Qt's own options, here "-style Fusion", leave the choice to the display, shown by an empty
    // result.
    QTest::newRow("Qt option") << QByteArrayList {"-style", "Fusion"} << QByteArray();
    QTest::newRow("--help") << QByteArrayList {"-style", "Fusion", "--help"} << QByteArray("minimal");
    QTest::newRow("--version") << QByteArrayList {"--version"} << QByteArray("minimal");
    // The data check gets "offscreen", while the options that only print text get "minimal".
    QTest::newRow("--check-data") << QByteArrayList {"--check-data"} << QByteArray("offscreen");
    QTest::newRow("after --") << QByteArrayList {"--", "--help"} << QByteArray();
    QTest::newRow("unknown long option") << QByteArrayList {"--frobnicate"} << QByteArray("minimal");
    // Two-dash forms of Qt's options, with "=" or with the value as the next word, still count as
    // Qt's, and "xcb" is not taken for an operand.
    QTest::newRow("Qt option with two dashes") << QByteArrayList {"--style=Fusion"} << QByteArray();
    QTest::newRow("Qt option with two dashes, then its value")
        << QByteArrayList {"--platform", "xcb"} << QByteArray();
}

void CommandLineTest::runsWithoutADisplayOnlyWhenNoWindowIsShown()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, platform);
    // A real argv starts with the program's name, so the arguments proper begin at index 1.
    arguments.prepend("sparvane");
    std::vector<const char *> argv;
    // Iterating a const view keeps the list from detaching, so each pointer taken stays that of an
    // item the list still holds when windowlessPlatform reads it.
    for (const QByteArray &argument : std::as_const(arguments))
        argv.push_back(argument.constData());
    QCOMPARE(windowlessPlatform(static_cast<int>(argv.size()), argv.data()), platform);
}

void CommandLineTest::programAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<bool>("onStandardOutput");
    QTest::newRow("--version") << QStringList {"--version"} << 0 << "sparvane (Sparvane) 1.0" << true;
    QTest::newRow("--help") << QStringList {"--help"} << 0 << "Usage: sparvane [OPTION]..." << true;
    QTest::newRow("Qt's -platform is taken out first")
        << QStringList {"-platform", "offscreen", "--version"} << 0 << "sparvane (Sparvane) 1.0" << true;
    QTest::newRow("Qt's -style is taken out first")
        << QStringList {"-style", "Fusion", "--help"} << 0 << "Usage: sparvane [OPTION]..." << true;
    QTest::newRow("unknown option") << QStringList {"--frobnicate"} << 2
                                    << "sparvane: unrecognized option '--frobnicate'" << false;
    QTest::newRow("unknown option beside a Qt one")
        << QStringList {"-platform", "offscreen", "-x"} << 2 << "sparvane: unrecognized option '-x'" << false;
}

void CommandLineTest::programAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, firstLine);
    QFETCH(bool, onStandardOutput);
    QProcess program;
    // No display at all: what prints text and leaves must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // QT_QPA_PLATFORM is kept only for rows that name a platform on the command line, so the other
    // rows show that the program picks a windowless platform itself.
    if (!arguments.contains(QStringLiteral("-platform")))
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Each run gets its own empty runtime folder, so nothing another run left there is met.
    const QTemporaryDir runtime;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(environment);
    // SPARVANE_PROGRAM is a build-time macro giving the path of the program under test.
    program.start(QStringLiteral(SPARVANE_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // Only the first line is compared, so the rest of the help text can change freely.
    const QStringList lines = (onStandardOutput ? out : errors).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), firstLine);
    // A usage error must also print the hint on its second line and leave standard output empty.
    if (status == 2) {
        QCOMPARE(lines.value(1), QStringLiteral("Try 'sparvane --help' for more information."));
        QVERIFY(out.isEmpty());
    }
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandlinetest.moc"
