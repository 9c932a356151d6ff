/*
 * Turns a measured slot into an operator's line of text, into one JSON object, or into an ISO 8601
 * UTC time stamp. hearingLine() and hearingJson() both name the beacon's call and the band's
 * frequency through the beacon and band tables, and go through the four dashes in order, from 100
 * W down to 0.1 W.
 */
#include "hearing_text.h"

#include "beacon_table.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <cmath>

QString wattsText(int dash)
{
    // QString::number prints the shortest form, so 100 gives "100" and 0.1 gives "0.1". dash must
    // be 0..3.
    return QString::number(DashWatts[static_cast<std::size_t>(dash)]);
}

QString hearingLine(const SlotHearing &slot)
{
    const QString head = QStringLiteral("%1 %2: ").arg(beacons().at(slot.beacon).callSign,
        bands().at(slot.band).frequency);
    if (!slot.analysis.heard())
        return head + QStringLiteral("not heard");
    QStringList parts;
    for (int dash = 0; dash < DashCount; ++dash) {
        const DashMeasurement &measured = slot.analysis.dashes[static_cast<std::size_t>(dash)];
        // The SNR is rounded to whole decibels: 17.6 prints as 18.
        parts << (measured.heard ? QStringLiteral("%1 W %2 dB").arg(wattsText(dash)).arg(std::lround(measured.snrDb))
                                 : QStringLiteral("%1 W -").arg(wattsText(dash)));
    }
    return head + parts.join(QStringLiteral(", "));
}

QString slotStartText(qint64 slotStartUs)
{
    // Truncates to milliseconds before formatting, so 1,000,999 µs prints as
    // 1970-01-01T00:00:01.000Z.
    return QDateTime::fromMSecsSinceEpoch(slotStartUs / 1000, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QJsonObject hearingJson(const SlotHearing &slot)
{
    const SlotAnalysis &analysis = slot.analysis;
    QJsonArray dashes;
    for (int dash = 0; dash < DashCount; ++dash) {
        const DashMeasurement &measured = analysis.dashes[static_cast<std::size_t>(dash)];
        dashes.append(QJsonObject {
            {QStringLiteral("watts"), DashWatts[static_cast<std::size_t>(dash)]},
            {QStringLiteral("heard"), measured.heard},
            {QStringLiteral("snr_db"), measured.heard ? QJsonValue(std::round(measured.snrDb * 10) / 10) : QJsonValue()},
        });
    }
    return {
        {QStringLiteral("slot_start"), slotStartText(slot.slotStartUs)},
        {QStringLiteral("band_khz"), int(std::lround(bands().at(slot.band).frequency.toDouble() * 1000))},
        {QStringLiteral("call"), beacons().at(slot.beacon).callSign},
        {QStringLiteral("heard"), analysis.heard()},
        {QStringLiteral("call_verified"), analysis.callVerified},
        {QStringLiteral("offset_hz"), std::round(analysis.offsetHz * 10) / 10},
        {QStringLiteral("delay_ms"), std::round(analysis.delayMs)},
        {QStringLiteral("dashes"), dashes},
    };
}
