#pragma once

#include <QString>

// What the lines of the sync log have in common, for the clients that write them and the displays
// that read them.
namespace syncLog {
// Advice for the operator starts with this, so a display of the exchange's outcome can pass over it.
inline const QString HintPrefix = QStringLiteral("hint: ");
} // namespace syncLog
