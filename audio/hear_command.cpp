/*
 * Carries the --hear command line: asked spots the option among raw arguments, parse turns
 * arguments into a Request or an error worded like getopt's, and run reads the recording in
 * tenth-second blocks through a BeaconListener, printing each completed slot as a line or
 * gathering it into a JSON array printed at the end. run returns 0 only when the file read cleanly
 * and at least one slot was heard.
 */
#include "hear_command.h"

#include "audio_file.h"
#include "beacon_listener.h"
#include "beacon_table.h"
#include "hearing_text.h"
#include "kissfft_library.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <cmath>
#include <cstring>

namespace HearCommand {

std::optional<int> bandFromText(const QString &text)
{
    const QString trimmed = text.trimmed().toLower();
    // Input is trimmed and lowercased, then compared with each caption stripped of spaces; the
    // frequency form is tried only when no caption matches.
    for (int band = 0; band < BandCount; ++band) {
        const Band &named = bands().at(band);
        QString metres = named.caption;
        metres.remove(QLatin1Char(' '));
        if (trimmed == metres)
            return band;
    }
    bool number = false;
    const double mhz = trimmed.toDouble(&number);
    if (!number)
        return std::nullopt;
    for (int band = 0; band < BandCount; ++band) {
        // Within half a kilohertz of a band's frequency in MHz: 14.1 and 14.1004 both give the
        // 14.100 band.
        if (std::abs(mhz - bands().at(band).frequency.toDouble()) < 0.0005)
            return band;
    }
    return std::nullopt;
}

std::optional<qint64> utcFromText(const QString &text)
{
    // UTC only: a Z or +00:00 suffix, colon optional, and an optional fraction of up to six digits
    // after a point or comma.
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:[.,](\d{1,6}))?(?:Z|\+00:?00)$)"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // QDate and QTime reject impossible values such as a 30 February or an hour of 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 seconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    // Padded on the right to microseconds: .5 gives 500000, .123 gives 123000, and no fraction
    // gives 0.
    const QString fraction = match.captured(7).leftJustified(6, QLatin1Char('0'));
    return seconds * 1'000'000 + fraction.toLongLong();
}

bool asked(int argc, const char *const *argv)
{
    // Scanning stops at --; --help or --version before it returns false even when --hear is also
    // given.
    bool hear = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
            return false;
        if (std::strcmp(argv[i], "--hear") == 0 || std::strncmp(argv[i], "--hear=", 7) == 0)
            hear = true;
    }
    return hear;
}

std::variant<Request, QString> parse(const QStringList &arguments)
{
    Request request;
    bool fileGiven = false;
    bool startGiven = false;
    bool bandGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString option = arguments.at(i);
        QString value;
        bool inlineValue = false;
        // Split at the first =; section(1) keeps any later = inside the value.
        if (option.startsWith(QLatin1String("--")) && option.contains(QLatin1Char('='))) {
            value = option.section(QLatin1Char('='), 1);
            option = option.section(QLatin1Char('='), 0, 0);
            inlineValue = true;
        }
        const bool takesValue = option == QLatin1String("--hear") || option == QLatin1String("--start")
            || option == QLatin1String("--band") || option == QLatin1String("--pitch");
        // A value-taking option without = consumes the next argument, even one that starts with a
        // dash.
        if (takesValue && !inlineValue) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("option '%1' requires an argument").arg(option);
            value = arguments.at(++i);
        } else if (!takesValue && inlineValue) {
            return QStringLiteral("option '%1' doesn't allow an argument").arg(option);
        }
        if (option == QLatin1String("--hear")) {
            if (fileGiven)
                return QStringLiteral("option '--hear' given twice");
            if (value.isEmpty())
                return QStringLiteral("option '--hear' requires a file name");
            request.file = value;
            fileGiven = true;
        } else if (option == QLatin1String("--start")) {
            const std::optional<qint64> start = utcFromText(value);
            if (!start)
                return QStringLiteral("invalid start '%1' (UTC in ISO 8601, such as 2026-12-21T21:00:00.000Z)").arg(value);
            request.startUs = *start;
            startGiven = true;
        } else if (option == QLatin1String("--band")) {
            const std::optional<int> band = bandFromText(value);
            if (!band)
                return QStringLiteral("invalid band '%1' (14.100, 18.110, 21.150, 24.930, 28.200, or 20m to 10m)").arg(value);
            request.band = *band;
            bandGiven = true;
        } else if (option == QLatin1String("--pitch")) {
            bool ok = false;
            // The pitch may be fractional here; it must lie between 300 and 1200 Hz.
            request.pitchHz = value.toDouble(&ok);
            if (!ok || !(request.pitchHz >= MinPitchHz && request.pitchHz <= MaxPitchHz))
                return QStringLiteral("invalid pitch '%1' (%2 to %3 Hz)").arg(value).arg(MinPitchHz).arg(MaxPitchHz);
        } else if (option == QLatin1String("--reverse")) {
            request.reverse = true;
        } else if (option == QLatin1String("--json")) {
            request.json = true;
        } else if (option.startsWith(QLatin1Char('-')) && option.size() > 1) {
            return QStringLiteral("unrecognized option '%1'").arg(option);
        } else {
            return QStringLiteral("extra operand '%1'").arg(option);
        }
    }
    // Required options are checked after the loop, so they may come in any order.
    if (!fileGiven)
        return QStringLiteral("option '--hear' requires a file name");
    if (!startGiven)
        return QStringLiteral("--hear needs --start, the UTC time of the file's first sample");
    if (!bandGiven)
        return QStringLiteral("--hear needs --band");
    return request;
}

int run(const Request &request, QTextStream &out, QTextStream &errors)
{
    // Checked before the file is opened, so a missing library is reported first.
    if (!kissFftLibrary()) {
        errors << "sparvane: " << kissFftMissing() << Qt::endl;
        return 1;
    }
    AudioFileReader reader;
    if (!reader.open(request.file, request.startUs)) {
        errors << "sparvane: " << request.file << ": " << reader.error() << Qt::endl;
        return 1;
    }
    BeaconListener listener({request.band, request.pitchHz, request.reverse});
    QJsonArray results;
    int analysed = 0;
    // Blocks of a tenth of a second, as a sound server would hand them over.
    const int blockFrames = reader.sampleRate() / 10;
    while (!reader.atEnd()) {
        const AudioBlock block = reader.read(blockFrames);
        for (const SlotHearing &slot : listener.push(block)) {
            ++analysed;
            if (request.json)
                results.append(hearingJson(slot));
            else
                out << slotStartText(slot.slotStartUs) << ' ' << hearingLine(slot) << Qt::endl;
        }
    }
    // Lines already printed stay printed; a read error still makes the exit status 1.
    if (!reader.error().isEmpty()) {
        errors << "sparvane: " << request.file << ": " << reader.error() << Qt::endl;
        return 1;
    }
    // The length shown is frames over rate: 25000 frames at 8000 Hz shows 3.1 s.
    if (analysed == 0) {
        errors << "sparvane: " << request.file << ": no whole ten-second slot in the recording ("
               << QString::number(double(reader.framesRead()) / reader.sampleRate(), 'f', 1) << " s from "
               << slotStartText(request.startUs) << ")" << Qt::endl;
        return 1;
    }
    // JSON output is written only after the whole file is read, so any failure above leaves
    // standard output empty in this mode.
    if (request.json)
        out << QJsonDocument(results).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace HearCommand
