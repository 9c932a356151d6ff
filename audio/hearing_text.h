#pragma once

#include "beacon_listener.h"

#include <QJsonObject>
#include <QString>

// What a slot's hearing says to the operator: "4X6TU 14.100: 100 W 18 dB, 10 W 8 dB, 1 W -, 0.1 W -",
// or "4X6TU 14.100: not heard".
[[nodiscard]] QString hearingLine(const SlotHearing &slot);

// The dash's power as written: "100", "10", "1", "0.1".
[[nodiscard]] QString wattsText(int dash);

// The slot as one JSON object: slot_start, band_khz, call, heard, call_verified, offset_hz, delay_ms,
// and dashes (watts, heard, snr_db or null).
[[nodiscard]] QJsonObject hearingJson(const SlotHearing &slot);

// The slot's start in ISO 8601 UTC with milliseconds: "2026-12-21T21:00:10.000Z".
[[nodiscard]] QString slotStartText(qint64 slotStartUs);
