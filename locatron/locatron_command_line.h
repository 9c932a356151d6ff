#pragma once

#include <QStringList>

#include <optional>

class QTextStream;

// Locatron's command line, for scripts:
//   Locatron FN31pr JO65ha          distance and bearings on one line
//   Locatron --json FN31pr JO65ha   the same as one JSON object
//   Locatron 41.714 -72.727         the locator of a position
//   Locatron FN31pr                 the centre and south-west corner of a locator
// Runs what the arguments (without the program's name) ask for and gives the exit status: 0 when
// done, 2 for input it cannot read, with the reason on `err`. Nothing when there are no arguments,
// which means the window opens.
[[nodiscard]] std::optional<int> runCommandLine(
    const QStringList &arguments, QTextStream &out, QTextStream &err);

// The exit status for input that cannot be read.
inline constexpr int BadInputStatus = 2;
