#pragma once

#include <QString>

// Web addresses the main window hands to the desktop: the call-sign lookup services and the links.
namespace lookup {

// The engines the selector alternates between, by the caption that names them.
inline const QString Qrz = QStringLiteral("QRZ");
inline const QString HamCall = QStringLiteral("HamCall");

// The address of a call-sign lookup on the engine named by the selector's caption; empty for an
// engine it does not know.
[[nodiscard]] QString lookupAddress(const QString &engineCaption, const QString &callSign);
// The caption the selector shows after a click.
[[nodiscard]] QString nextEngine(const QString &engineCaption);

[[nodiscard]] QString dxSpotsAddress();
[[nodiscard]] QString tropoForecastAddress();
[[nodiscard]] QString classifiedsAddress();
[[nodiscard]] QString emailAddress();
[[nodiscard]] QString beaconProjectAddress();
// The grid-square utility's file name in the application folder, with the leading backslash.
[[nodiscard]] QString gridUtilityFileName();

} // namespace lookup
