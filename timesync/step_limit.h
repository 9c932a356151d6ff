#pragma once

#include "sync_log.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;

// Who started an exchange: the operator (the button, "Time Sync." on the monitor) is there to
// answer a question; the 24-hour timer runs with nobody watching.
enum class SyncTrigger { Operator, Automatic };

// The largest step either protocol makes without a word from the operator. A server far off is
// more often wrong than the PC clock is; a PC whose battery died (it starts in 2000) is the case
// the question exists for.
namespace StepLimit {

// RFC 5905's panic threshold.
inline constexpr std::int64_t PanicThresholdNs = 1000LL * 1'000'000'000;

[[nodiscard]] bool exceeds(std::int64_t offsetNs);
// The step in plain units, as the server stands to the PC clock: "2 h 0 min 3.4 s ahead",
// "26 d 0 h 0 min 0.0 s behind".
[[nodiscard]] QString stepText(std::int64_t offsetNs);
// The operator's question: the server's date and time, the step, and what Yes does.
[[nodiscard]] QString question(const QString &server, std::int64_t offsetNs, const QDateTime &serverUtc);

using Log = std::function<void(const QString &line)>;
// Decides whether a step of offsetNs may go ahead, logging why not, and calls `proceed` with the
// decision: at once within the limit or for an automatic exchange, after the operator's answer
// otherwise. The line that says why the step needs a word goes to `reason` when one is given.
// Nothing is called once `receiver` is gone.
void confirm(SyncTrigger trigger, const QString &server, std::int64_t offsetNs, const QDateTime &serverUtc,
    QObject *receiver, const Log &log, const std::function<void(bool)> &proceed, const Log &reason = {});

// The last line of an exchange whose step was not made.
inline const QString RefusedLine = QStringLiteral("Step refused. ") + syncLog::NotSynchronized;

} // namespace StepLimit
