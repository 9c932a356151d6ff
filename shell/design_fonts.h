#pragma once

#include <QFont>
#include <QString>

// The design's font families, asked for by name; fontconfig's aliases and the families registered
// by registerBundledFonts() stand in where the originals are missing.
[[nodiscard]] QFont designFont(
    const QString &family, qreal pointSize, bool bold = false, bool underline = false);
// Registers fonts with Tahoma's and MS Sans Serif's metrics where the system has them outside
// fontconfig's search path (Debian's fonts-wine) and maps the design families onto what is installed.
void registerBundledFonts();

// The design's Tahoma at a point size.
[[nodiscard]] inline QFont tahoma(qreal size, bool bold = false, bool underline = false)
{
    return designFont(QStringLiteral("Tahoma"), size, bold, underline);
}
