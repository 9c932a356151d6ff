/*
 * Tests the hear command at three levels: HearCommand::parse turns an argument list into either a
 * Request or an error text, HearCommand::run measures a file while hear() captures both of its
 * output streams, and the built program is started as a child process to check its exit codes.
 * Recordings come from makeRecording and writeRecording through writeBeacons, which also hands
 * back the recording's truths so measured SNRs can be compared with what was sent. AudioFileReader
 * is also tested alone, on a two-channel file held in memory. Every file these tests write goes
 * into scratch_.
 */
#include "audio_file.h"
#include "beacon_recording.h"
#include "hear_command.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

// `sparvane --hear`: its arguments, what it prints for a recording, and how it refuses a file it
// cannot measure; and the file reader under it.

namespace {

constexpr qint64 HourUs = 1'797'886'800'000'000; // 2026-12-21 21:00:00 UTC

// A recording of the slots from 21:00:00 on 20 m, written to `path`, the dashes 15 dB apart.
Recording writeBeacons(const QString &path, int rate, double seconds)
{
    RecordingRecipe recipe;
    recipe.seed = 7;
    recipe.sampleRate = rate;
    // Starting 250 ms early puts the hour's slot boundary 0.25 s into the file, so a slot is whole
    // only if the file runs 10.25 s past its start or more.
    recipe.startUs = HourUs - 250'000;
    recipe.seconds = seconds;
    recipe.snrDb = 3;
    recipe.stepDb = 15; // 3, -12, -27 and -42 dB
    recipe.offsetHz = 25;
    Recording recording = makeRecording(recipe);
    // qFatal ends the run here because QVERIFY needs a function that returns void, and this one
    // returns the Recording.
    if (!writeRecording(path, recording.samples, rate))
        qFatal("cannot write %s", qPrintable(path));
    return recording;
}

// Status starts at -1, so an outcome that was never run is never taken for success (0).
struct Outcome
{
    int status = -1;
    QString out;
    QString errors;
};

// Both streams write into the Outcome's strings; the flushes are needed because QTextStream
// buffers, and without them the strings could still be empty when they are compared.
Outcome hear(const HearCommand::Request &request)
{
    Outcome outcome;
    QTextStream out(&outcome.out);
    QTextStream errors(&outcome.errors);
    outcome.status = HearCommand::run(request, out, errors);
    out.flush();
    errors.flush();
    return outcome;
}

} // namespace

class HearCommandTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(scratch_.isValid()); }
    void parsesItsArguments_data();
    void parsesItsArguments();
    void measuresEverySlotInTheFile_data();
    void measuresEverySlotInTheFile();
    void refusesWhatItCannotMeasure_data();
    void refusesWhatItCannotMeasure();
    void readsInStampedBlocks();
    void programAnswersWithoutDisplay();

private:
    QTemporaryDir scratch_;
};

// A row is either taken, with the band index, start in microseconds and pitch that the Request
// must hold, or it carries a text the error must contain, and then its other columns are unused
// zeros. For example, the first row's start is 250 ms past HourUs, "21.150" gives band 2, and rows
// with no --pitch expect 700.
void HearCommandTest::parsesItsArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mistake"); // empty: taken
    QTest::addColumn<int>("band");
    QTest::addColumn<qint64>("startUs");
    QTest::addColumn<double>("pitch");

    const QString start = QStringLiteral("2026-12-21T21:00:00.000Z");
    QTest::newRow("all") << QStringList {"--hear", "a.wav", "--start", "2026-12-21T21:00:00.250Z", "--band", "21.150",
        "--pitch", "600", "--reverse", "--json"} << QString() << 2 << HourUs + 250'000 << 600.0;
    QTest::newRow("band name, inline values") << QStringList {"--hear=a.flac", "--start=" + start, "--band=12m"}
                                             << QString() << 3 << HourUs << 700.0;
    QTest::newRow("no fraction") << QStringList {"--hear", "a.wav", "--start", "2026-12-21T21:00:00Z", "--band", "14.1"}
                                 << QString() << 0 << HourUs << 700.0;
    // For a missing required option, the mistake text is the option's own name.
    QTest::newRow("no start") << QStringList {"--hear", "a.wav", "--band", "20m"} << "--start" << 0 << qint64(0) << 0.0;
    QTest::newRow("no band") << QStringList {"--hear", "a.wav", "--start", start} << "--band" << 0 << qint64(0) << 0.0;
    QTest::newRow("no file") << QStringList {"--hear"} << "requires an argument" << 0 << qint64(0) << 0.0;
    QTest::newRow("local time") << QStringList {"--hear", "a.wav", "--start", "2026-12-21T21:00:00", "--band", "20m"}
                                << "invalid start" << 0 << qint64(0) << 0.0;
    QTest::newRow("not a beacon band") << QStringList {"--hear", "a.wav", "--start", start, "--band", "7.040"}
                                       << "invalid band" << 0 << qint64(0) << 0.0;
    QTest::newRow("pitch too low") << QStringList {"--hear", "a.wav", "--start", start, "--band", "20m", "--pitch", "200"}
                                   << "invalid pitch" << 0 << qint64(0) << 0.0;
    QTest::newRow("stray operand") << QStringList {"--hear", "a.wav", "b.wav", "--start", start, "--band", "20m"}
                                   << "extra operand 'b.wav'" << 0 << qint64(0) << 0.0;
    QTest::newRow("unknown option") << QStringList {"--hear", "a.wav", "--start", start, "--band", "20m", "--loud"}
                                    << "unrecognized option '--loud'" << 0 << qint64(0) << 0.0;
}

// parse returns a variant: a QString for a mistake, a Request otherwise. The two flags are checked
// against whether the argument list names them, so every row checks them without needing its own
// columns.
void HearCommandTest::parsesItsArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mistake);
    const auto parsed = HearCommand::parse(arguments);
    if (!mistake.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(parsed));
        QVERIFY2(std::get<QString>(parsed).contains(mistake), qPrintable(std::get<QString>(parsed)));
        return;
    }
    QVERIFY(std::holds_alternative<HearCommand::Request>(parsed));
    const HearCommand::Request &request = std::get<HearCommand::Request>(parsed);
    QTEST(request.band, "band");
    QTEST(request.startUs, "startUs");
    QTEST(request.pitchHz, "pitch");
    QCOMPARE(request.reverse, arguments.contains(QLatin1String("--reverse")));
    QCOMPARE(request.json, arguments.contains(QLatin1String("--json")));
}

void HearCommandTest::measuresEverySlotInTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");
    QTest::newRow("WAV, 12 kHz") << "beacons.wav" << 12000;
    QTest::newRow("FLAC, 48 kHz") << "beacons.flac" << 48000;
}

void HearCommandTest::measuresEverySlotInTheFile()
{
    QFETCH(QString, name);
    QFETCH(int, rate);
    const QString path = scratch_.filePath(name);
    const Recording recording = writeBeacons(path, rate, 31);

    // From 20:59:59.75 for 31 s: the slots at 21:00:00, :10 and :20 are whole.
    HearCommand::Request request {path, HourUs - 250'000, 0, 700, false, true};
    const Outcome json = hear(request);
    QCOMPARE(json.status, 0);
    QVERIFY2(json.errors.isEmpty(), qPrintable(json.errors));
    const QJsonArray measured = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(measured.size(), 3);
    const QStringList calls {"4U1UN", "VE8AT", "W6WX"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject slot = measured.at(i).toObject();
        // QJsonObject::keys returns the keys sorted, so this list is alphabetical, not the order
        // the command wrote them in.
        QCOMPARE(slot.keys(), (QStringList {"band_khz", "call", "call_verified", "dashes", "delay_ms", "heard",
                                  "offset_hz", "slot_start"}));
        // The padded argument writes the seconds as two digits: slot 0 gives "00", slot 2 gives
        // "20".
        QCOMPARE(slot.value("slot_start").toString(), QStringLiteral("2026-12-21T21:00:%1.000Z").arg(i * 10, 2, 10, QLatin1Char('0')));
        QCOMPARE(slot.value("band_khz").toInt(), 14100);
        QCOMPARE(slot.value("call").toString(), calls.at(i));
        QCOMPARE(slot.value("heard").toBool(), true);
        QCOMPARE(slot.value("call_verified").toBool(), true);
        // The offset must be within 1 Hz of the 25 Hz the recipe set.
        QVERIFY(std::abs(slot.value("offset_hz").toDouble() - 25) < 1);
        QVERIFY(std::abs(slot.value("delay_ms").toDouble() - 40) <= 10);
        const QJsonArray dashes = slot.value("dashes").toArray();
        QCOMPARE(dashes.size(), 4);
        const double watts[] {100, 10, 1, 0.1};
        for (int dash = 0; dash < 4; ++dash) {
            const QJsonObject one = dashes.at(dash).toObject();
            QCOMPARE(one.value("watts").toDouble(), watts[dash]);
            // truths holds one entry per slot, each with the SNR sent for each of the four dashes.
            const double sent = recording.truths[std::size_t(i)].dashSnrDb[std::size_t(dash)];
            // Only the first two dashes (3 and -12 dB) must be heard within 2 dB of what was sent;
            // the third, at -27 dB, is not checked either way.
            if (dash < 2) {
                QVERIFY(one.value("heard").toBool());
                QVERIFY2(std::abs(one.value("snr_db").toDouble() - sent) <= 2, qPrintable(QString::number(dash)));
            } else if (dash == 3) {
                // 0.1 W, at -42 dB: not heard, and no SNR.
                QVERIFY(!one.value("heard").toBool());
                // isNull is true only for a JSON null that is present; a missing key would give
                // Undefined and fail this check.
                QVERIFY(one.value("snr_db").isNull());
            }
        }
    }

    // The same request again, now as text: one line per slot.
    request.json = false;
    const Outcome text = hear(request);
    QCOMPARE(text.status, 0);
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // The 1 W field may be a number or "-", leaving the -27 dB dash undecided, while 0.1 W must
    // always be "-".
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^2026-12-21T21:00:00.000Z 4U1UN 14.100: 100 W -?\d+ dB, 10 W -?\d+ dB, 1 W (-?\d+ dB|-), 0.1 W -$)"))
                 .match(lines.at(0))
                 .hasMatch(),
        qPrintable(lines.at(0)));
}

// cut -2 means no file is written at all, -1 keeps the whole file, and any other value truncates
// the recording to that many bytes.
void HearCommandTest::refusesWhatItCannotMeasure_data()
{
    QTest::addColumn<QByteArray>("content"); // the file as written; "beacons:<rate>:<seconds>" makes a recording
    QTest::addColumn<int>("cut"); // bytes kept of a recording, or -1 for all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << QByteArray() << -2 << 1 << "cannot read";
    QTest::newRow("empty") << QByteArray("") << -1 << 1 << "not an audio file";
    QTest::newRow("text") << QByteArray("2026-12-21 21:00:00 4U1UN heard\n").repeated(200) << -1 << 1
                          << "not an audio file";
    // 8 s from 250 ms before the hour ends at 7.75 s, short of the 10.25 s the first whole slot
    // needs.
    QTest::newRow("too short") << QByteArray("beacons:12000:8") << -1 << 1 << "no whole ten-second slot";
    QTest::newRow("sample rate too low") << QByteArray("beacons:4000:20") << -1 << 1 << "unsupported sample rate 4000 Hz";
    QTest::newRow("sample rate too high") << QByteArray("beacons:96000:11") << -1 << 1 << "unsupported sample rate 96000 Hz";
    // The header promises 20 s, the file holds 12: what is there is measured.
    QTest::newRow("truncated") << QByteArray("beacons:8000:20") << 44 + 2 * 8000 * 12 << 0 << "";
    // The truncated row keeps 12 s, which covers the slot from 0.25 s to 10.25 s into the file, so
    // exactly one line is printed. This row keeps 5 s, which covers none.
    QTest::newRow("truncated before a whole slot") << QByteArray("beacons:8000:20") << 44 + 2 * 8000 * 5 << 1
                                                   << "no whole ten-second slot";
    QTest::newRow("header only") << QByteArray("beacons:8000:20") << 30 << 1 << "not an audio file";
}

void HearCommandTest::refusesWhatItCannotMeasure()
{
    QFETCH(QByteArray, content);
    QFETCH(int, cut);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The data tag makes each row's file its own; every name ends in .wav, whatever the content
    // is.
    const QString path = scratch_.filePath(QStringLiteral("refused-%1.wav").arg(QTest::currentDataTag()));
    if (content.startsWith("beacons:")) {
        const QList<QByteArray> parts = content.split(':');
        RecordingRecipe recipe;
        recipe.sampleRate = parts.at(1).toInt();
        recipe.seconds = parts.at(2).toDouble();
        // The same 250 ms lead as writeBeacons, so slot boundaries fall 0.25 s into the file; the
        // recipe's other fields keep their defaults.
        recipe.startUs = HourUs - 250'000;
        // libsndfile writes rates that the reader refuses, as any other program might.
        const Recording recording = makeRecording(recipe);
        QVERIFY(writeRecording(path, recording.samples, recipe.sampleRate));
        if (cut >= 0)
            QVERIFY(QFile::resize(path, cut));
    } else if (cut != -2) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Outcome outcome = hear({path, HourUs - 250'000, 0, 700, false, false});
    QCOMPARE(outcome.status, status);
    // A refusal must name its cause and the file's path, and print nothing on the output stream; a
    // success prints one newline for each whole slot.
    if (status != 0) {
        QVERIFY2(outcome.errors.contains(message), qPrintable(outcome.errors));
        QVERIFY(outcome.errors.contains(path));
        QVERIFY(outcome.out.isEmpty());
    } else {
        QCOMPARE(outcome.out.count(QLatin1Char('\n')), 1);
    }
}

// The file is written with libsndfile directly, then read into memory and given to the reader
// through a QBuffer. The first channel ramps as i/1000 and the second is always -1, so a block's
// first sample shows both which channel was read and where the block starts.
void HearCommandTest::readsInStampedBlocks()
{
    // Two channels, 8 kHz: the first channel is read, in blocks stamped with their first sample's time.
    QByteArray bytes;
    {
        const QString path = scratch_.filePath(QStringLiteral("stereo.wav"));
        SF_INFO info {};
        info.samplerate = 8000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        QVERIFY(file);
        std::vector<float> frames;
        for (int i = 0; i < 1000; ++i) {
            frames.push_back(float(i) / 1000);
            frames.push_back(-1);
        }
        QCOMPARE(sf_writef_float(file, frames.data(), 1000), sf_count_t(1000));
        sf_close(file);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        bytes = written.readAll();
    }
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    AudioFileReader reader;
    QVERIFY2(reader.open(&device, HourUs + 123), qPrintable(reader.error()));
    QCOMPARE(reader.sampleRate(), 8000);
    QCOMPARE(reader.channels(), 2);
    std::vector<AudioBlock> blocks;
    // 1000 frames read 300 at a time come back as blocks of 300, 300, 300 and 100; an empty read
    // at the end is dropped.
    while (!reader.atEnd()) {
        AudioBlock block = reader.read(300);
        if (!block.samples.empty())
            blocks.push_back(std::move(block));
    }
    QCOMPARE(int(blocks.size()), 4);
    QCOMPARE(int(blocks[3].samples.size()), 100);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Block 2, for example, starts 600 samples in: HourUs + 123 + 75 000 µs.
        QCOMPARE(blocks[i].startUs, HourUs + 123 + qint64(i) * 300 * 125); // 125 µs a sample
        // Block 1 starts with 300/1000 = 0.3, a value from the ramp and never the -1 of the second
        // channel.
        QCOMPARE(blocks[i].samples.front(), float(i * 300) / 1000);
    }
    QVERIFY(reader.error().isEmpty());
}

void HearCommandTest::programAnswersWithoutDisplay()
{
    // The program itself, with no display and no window system: 0 for a file measured, 1 for one it
    // cannot read, 2 for a mistake.
    const QString path = scratch_.filePath(QStringLiteral("program.wav"));
    writeBeacons(path, 8000, 20.5);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Runs the program for up to 60 s and returns its exit code together with its output and error
    // streams joined.
    const auto run = [&](const QStringList &arguments) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PROGRAM_FOLDER "/sparvane"), arguments);
        program.waitForFinished(60'000);
        return std::pair {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError())};
    };
    const QString start = QStringLiteral("2026-12-21T20:59:59.750Z");
    // 20.5 s starting 250 ms before the hour ends at 20.25 s, so the slots at :00 and :10 are
    // whole and two lines are printed.
    const auto [measured, lines] = run({"--hear", path, "--start", start, "--band", "20m", "--reverse"});
    QCOMPARE(measured, 0);
    QCOMPARE(lines.count(QLatin1Char('\n')), 2);
    const auto [unreadable, why] = run({"--hear", path + ".gone", "--start", start, "--band", "20m"});
    QCOMPARE(unreadable, 1);
    QVERIFY2(why.contains(QLatin1String("cannot read")), qPrintable(why));
    // Leaving out --start is a mistake (status 2), and the usage text must name both --start and
    // --help.
    const auto [mistake, usage] = run({"--hear", path, "--band", "20m"});
    QCOMPARE(mistake, 2);
    QVERIFY2(usage.contains(QLatin1String("--start")) && usage.contains(QLatin1String("--help")), qPrintable(usage));
}

QTEST_GUILESS_MAIN(HearCommandTest)
#include "hearcommandtest.moc"
