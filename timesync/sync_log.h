#pragma once

#include <QString>

// What the lines of the sync log have in common, for the clients that write them and the displays
// that read them.
namespace syncLog {
// Advice for the operator starts with this, so a display of the exchange's outcome can pass over it.
inline const QString HintPrefix = QStringLiteral("hint: ");
// The line that ends every successful exchange, whatever the protocol.
inline const QString SuccessLine = QStringLiteral("clock synchronized successfully.");
// The line that ends an exchange whose server agrees with the PC clock as closely as the reply can
// tell: nothing is set, and the clock is as right as that server can make it.
inline const QString AgreesLine
    = QStringLiteral("the clock agrees with the server to within a second; not changed");
// The line that tells a clock change the setter had given up waiting for was made after all. The
// clock moved by the step measured before the wait; what it is right to now is measured again.
inline const QString LateSuccessLine = QStringLiteral(
    "clock synchronized late: systemd-timedated applied the change after the wait; measure again "
    "before going by it");
// A socket error is logged as its text and then its number, each after this.
inline const QString ErrorPrefix = QStringLiteral("   error received: ");
// The exchange is over with the server, in the normal course.
inline const QString SocketsClosed = QStringLiteral("   sockets closed");
// Closes the lines of a socket error once the sockets are closed.
inline const QString SocketsClosedAfterError = QStringLiteral("sockets closed");
// A check's result starts with this; it measured and set nothing.
inline const QString CheckedPrefix = QStringLiteral("clock checked: ");
// The clock setter's refusal, its reason after this.
inline const QString NotSetPrefix = QStringLiteral("      clock not set: ");
// The last line of an exchange that ends without a clock change; the program has always written it
// both ways, and both stay, as operators and scripts know them.
inline const QString NotSynchronised = QStringLiteral("Clock not synchronised");
inline const QString NotSynchronized = QStringLiteral("Clock not synchronized");

// What a line says of the exchange as a whole: nothing yet, that it ended well (the clock set, or
// measured by a check), or that it failed and why. A refused reply along the way is none of these:
// the exchange may go on to another sample.
enum class Outcome { None, Success, Failure };
[[nodiscard]] Outcome outcomeOf(const QString &line);
// What a screen reader is told of a line that ends an exchange, in plain words: "clock set", a
// check's result as written, or "clock not set: " and why. Empty for a line that ends nothing.
[[nodiscard]] QString spokenOutcome(const QString &line);
} // namespace syncLog
