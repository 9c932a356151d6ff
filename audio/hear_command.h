#pragma once

#include <QString>
#include <QtGlobal>

#include <QStringList>

#include <optional>
#include <variant>

class QTextStream;

// `sparvane --hear FILE --start UTC --band BAND [--pitch HZ] [--reverse] [--json]`: measures every
// slot that lies wholly inside a recording, with Qt Core alone and no sound device.
namespace HearCommand {

struct Request
{
    QString file;
    qint64 startUs = 0; // the UTC time of the file's first sample
    int band = 0;
    double pitchHz = 700;
    bool reverse = false;
    bool json = false;
};

// The band named by a beacon frequency in MHz ("14.100", "14.1") or a band name ("20m"); nothing for
// anything else.
[[nodiscard]] std::optional<int> bandFromText(const QString &text);
// An ISO 8601 UTC time with optional fractions of a second ("2026-12-21T21:00:00.000Z"), in
// microseconds since the epoch; nothing when it is not one.
[[nodiscard]] std::optional<qint64> utcFromText(const QString &text);

inline constexpr double MinPitchHz = 300;
inline constexpr double MaxPitchHz = 1200;

// True when the raw arguments ask for --hear (and not for --help or --version, which win), so that it
// runs with Qt Core alone: no display, and no window-system option such as -reverse taken out.
[[nodiscard]] bool asked(int argc, const char *const *argv);

// The request in the arguments that follow the program's name, or what is wrong with them, worded
// as GNU tools word it.
[[nodiscard]] std::variant<Request, QString> parse(const QStringList &arguments);

// Reads and measures the file, printing one line per slot or one JSON array. The exit status: 0 when
// the file was analysed, 1 when it could not be (the reason on `errors`).
int run(const Request &request, QTextStream &out, QTextStream &errors);

} // namespace HearCommand
