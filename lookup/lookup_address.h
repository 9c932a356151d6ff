#pragma once

#include <QString>

// Web addresses the main window hands to the desktop: the call-sign lookup services and the links.
namespace lookup {

// The engines the selector alternates between, by the caption that names them.
inline const QString Qrz = QStringLiteral("QRZ");
inline const QString HamCall = QStringLiteral("HamCall");
// A third lookup service the search still understands, though the selector never offers it: its
// site no longer answers.
inline const QString Ulsq = QStringLiteral("ULSQ");

// The address of a call-sign lookup on the engine named by the selector's caption (compared
// case-sensitively); empty for an engine it does not know.
[[nodiscard]] QString lookupAddress(const QString &engineCaption, const QString &callSign);
// The call sign as it travels in an address: letters, digits and "-._~" stay as typed, everything
// else ("/" of a portable suffix, spaces, "?", "#", "&", "%", non-ASCII) is percent-encoded as UTF-8,
// so the text is always one path segment or one query value and can never leave it.
[[nodiscard]] QString callSignForAddress(const QString &callSign);
// The caption the selector shows after a click: "QRZ" and "HamCall" alternate; any other caption
// stays as it is.
[[nodiscard]] QString nextEngine(const QString &engineCaption);

[[nodiscard]] QString dxSpotsAddress();
[[nodiscard]] QString tropoForecastAddress();
[[nodiscard]] QString classifiedsAddress();
// The program's own e-mail address, shown by the main window and used after "mailto:".
[[nodiscard]] QString emailAddress();
[[nodiscard]] QString beaconProjectAddress();
// The grid-square utility's file name in the application folder, with the leading backslash: the one
// name that differs by platform, so it lives in a file per platform (grid_utility_*.cpp).
[[nodiscard]] QString gridUtilityFileName();

} // namespace lookup
