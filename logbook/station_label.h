#pragma once

#include "contacts_store.h"

#include <optional>

// The text the call-sign list shows for a station. A call sign listed once is shown as it is; of
// several stations with the same call sign each shows what tells it apart: its location and
// frequency, or its name when both are empty ("K1ABC (Boston, 14.205)").
[[nodiscard]] QString stationLabel(const QString &callSign, const std::optional<StationDetails> &sharedCallSign);
