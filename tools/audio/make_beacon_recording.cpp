// Writes a recording of the beacons for trying out `sparvane --hear`, and prints what was sent in
// each slot as JSON lines.
//   make_beacon_recording [options] OUT.wav|OUT.flac
#include "beacon_recording.h"
#include "beacon_table.h"
#include "hear_command.h"
#include "hearing_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The application object must exist before parser.process(app), which reads the arguments from
    // it and exits by itself on --help or an unknown option.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a recording of the NCDXF/IARU beacons from a seed."));
    parser.addHelpOption();
    // Options with a fourth string have a default that value() returns when they are unset.
    // reverse and noise-only are plain flags, while carrier and beacon have no default and are
    // read only when isSet.
    const QList<QCommandLineOption> options {
        {QStringLiteral("seed"), QStringLiteral("Seed of the noise and phases."), QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("rate"), QStringLiteral("Sample rate in Hz."), QStringLiteral("HZ"), QStringLiteral("12000")},
        {QStringLiteral("start"), QStringLiteral("UTC time of the first sample."), QStringLiteral("UTC"),
            QStringLiteral("2026-12-21T21:00:00Z")},
        {QStringLiteral("seconds"), QStringLiteral("Length."), QStringLiteral("S"), QStringLiteral("20")},
        {QStringLiteral("band"), QStringLiteral("Band, as for --hear."), QStringLiteral("BAND"), QStringLiteral("14.100")},
        {QStringLiteral("pitch"), QStringLiteral("CW pitch in Hz."), QStringLiteral("HZ"), QStringLiteral("700")},
        {QStringLiteral("reverse"), QStringLiteral("CW reverse.")},
        {QStringLiteral("snr"), QStringLiteral("SNR of the 100 W dash in 2500 Hz."), QStringLiteral("DB"), QStringLiteral("0")},
        {QStringLiteral("offset"), QStringLiteral("Beacon frequency against the dial, Hz."), QStringLiteral("HZ"), QStringLiteral("0")},
        {QStringLiteral("delay"), QStringLiteral("Delay of the keying, ms."), QStringLiteral("MS"), QStringLiteral("40")},
        {QStringLiteral("qsb"), QStringLiteral("Fading depth, dB."), QStringLiteral("DB"), QStringLiteral("0")},
        {QStringLiteral("carrier"), QStringLiteral("A steady carrier at this audio frequency."), QStringLiteral("HZ")},
        {QStringLiteral("carrier-snr"), QStringLiteral("The carrier's SNR in 2500 Hz."), QStringLiteral("DB"), QStringLiteral("0")},
        {QStringLiteral("beacon"), QStringLiteral("Key this call sign in every slot."), QStringLiteral("CALL")},
        {QStringLiteral("noise-only"), QStringLiteral("No beacon at all.")},
    };
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The WAV or FLAC file to write."));
    parser.process(app);
    QTextStream out(stdout);
    QTextStream errors(stderr);
    // Exactly one output path is accepted; none or two print the help to stderr and exit with 2.
    if (parser.positionalArguments().size() != 1) {
        errors << parser.helpText();
        return 2;
    }

    RecordingRecipe recipe;
    recipe.seed = parser.value(QStringLiteral("seed")).toULongLong();
    // A rate that is not a number becomes 0 and is refused by the range check below.
    recipe.sampleRate = parser.value(QStringLiteral("rate")).toInt();
    // Both parsers signal rejected text with an empty optional, so one check covers --start,
    // --band and --rate together.
    const std::optional<qint64> start = HearCommand::utcFromText(parser.value(QStringLiteral("start")));
    const std::optional<int> band = HearCommand::bandFromText(parser.value(QStringLiteral("band")));
    // The rate must lie in 4000..192000 inclusive: the default 12000 passes, 2000 fails.
    if (!start || !band || recipe.sampleRate < 4000 || recipe.sampleRate > 192000) {
        errors << "make_beacon_recording: a bad --start, --band or --rate\n";
        return 2;
    }
    recipe.startUs = *start;
    recipe.band = *band;
    recipe.seconds = parser.value(QStringLiteral("seconds")).toDouble();
    recipe.pitchHz = parser.value(QStringLiteral("pitch")).toDouble();
    recipe.reverse = parser.isSet(QStringLiteral("reverse"));
    recipe.snrDb = parser.value(QStringLiteral("snr")).toDouble();
    recipe.offsetHz = parser.value(QStringLiteral("offset")).toDouble();
    recipe.delayMs = parser.value(QStringLiteral("delay")).toDouble();
    recipe.qsbDepthDb = parser.value(QStringLiteral("qsb")).toDouble();
    recipe.beaconOn = !parser.isSet(QStringLiteral("noise-only"));
    // carrier-snr is read only when --carrier is given, so --carrier-snr alone changes nothing.
    if (parser.isSet(QStringLiteral("carrier"))) {
        recipe.carrierHz = parser.value(QStringLiteral("carrier")).toDouble();
        recipe.carrierSnrDb = parser.value(QStringLiteral("carrier-snr")).toDouble();
    }
    if (parser.isSet(QStringLiteral("beacon"))) {
        // The call is upper-cased, so lower-case input still matches the table.
        const QString call = parser.value(QStringLiteral("beacon")).toUpper();
        // The whole table is scanned, so if two entries shared a call, the later index would be
        // kept.
        for (int i = 0; i < BeaconCount; ++i) {
            if (beacons().at(i).callSign == call)
                recipe.beacon = i;
        }
        // recipe.beacon gets a value only when some call matched; otherwise the tool exits with 2
        // before making any recording.
        if (!recipe.beacon) {
            errors << "make_beacon_recording: no beacon " << call << '\n';
            return 2;
        }
    }

    const Recording recording = makeRecording(recipe);
    // A failed write exits with 1 before any JSON is printed, so stdout never describes a file
    // that was not written.
    if (!writeRecording(parser.positionalArguments().constFirst(), recording.samples, recipe.sampleRate)) {
        errors << "make_beacon_recording: cannot write " << parser.positionalArguments().constFirst() << '\n';
        return 1;
    }
    for (const SlotTruth &slot : recording.truths) {
        QJsonArray dashes;
        // The SNRs are rounded to one decimal: 3.14159 becomes round(31.4159) / 10 = 3.1, and
        // -2.75 becomes -2.8 because std::round takes halves away from zero.
        for (double snr : slot.dashSnrDb)
            dashes.append(std::round(snr * 10) / 10);
        QJsonObject line {{QStringLiteral("slot_start"), slotStartText(slot.slotStartUs)},
            {QStringLiteral("call"), slot.beacon < 0 ? QJsonValue() : QJsonValue(beacons().at(slot.beacon).callSign)},
            {QStringLiteral("tone_hz"), slot.toneHz}, {QStringLiteral("dash_snr_db"), dashes}};
        // The compact form keeps each slot's object on a single line, one line per slot truth.
        out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    }
    return 0;
}
