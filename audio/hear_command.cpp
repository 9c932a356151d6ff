#include "hear_command.h"

#include "audio_file.h"
#include "beacon_listener.h"
#include "beacon_table.h"
#include "hearing_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <cmath>

namespace HearCommand {

std::optional<int> bandFromText(const QString &text)
{
    const QString trimmed = text.trimmed().toLower();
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
        if (std::abs(mhz - bands().at(band).frequency.toDouble()) < 0.0005)
            return band;
    }
    return std::nullopt;
}

std::optional<qint64> utcFromText(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:[.,](\d{1,6}))?(?:Z|\+00:?00)$)"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 seconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    const QString fraction = match.captured(7).leftJustified(6, QLatin1Char('0'));
    return seconds * 1'000'000 + fraction.toLongLong();
}

int run(const Request &request, QTextStream &out, QTextStream &errors)
{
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
    if (!reader.error().isEmpty()) {
        errors << "sparvane: " << request.file << ": " << reader.error() << Qt::endl;
        return 1;
    }
    if (analysed == 0) {
        errors << "sparvane: " << request.file << ": no whole ten-second slot in the recording ("
               << QString::number(double(reader.framesRead()) / reader.sampleRate(), 'f', 1) << " s from "
               << slotStartText(request.startUs) << ")" << Qt::endl;
        return 1;
    }
    if (request.json)
        out << QJsonDocument(results).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace HearCommand
