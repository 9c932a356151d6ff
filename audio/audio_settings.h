#pragma once

#include <QString>

// How the monitor listens: the sound server's source, the receiver's CW pitch, CW reverse, and the
// rig's CW passband while listening (0 leaves the rig's own).
struct AudioSettings
{
    QString source; // empty: the server's default source
    int pitchHz = 700;
    bool reverse = false;
    int passbandHz = 500;

    bool operator==(const AudioSettings &) const = default;
};

inline constexpr int MinPitchHz = 300;
inline constexpr int MaxPitchHz = 1200;
inline constexpr int MaxPassbandHz = 3000;

// Why settings cannot be used; the window words the message.
enum class AudioSettingsProblem {
    None,
    BadPitch, // outside 300 to 1200 Hz
    BadPassband, // below 0 or above 3000 Hz
};

[[nodiscard]] AudioSettingsProblem checkAudioSettings(const AudioSettings &settings);

// The settings kept in the user's settings (organisation and application "Sparvane", group "audio":
// source, pitch, reverse, passband); the defaults where none are kept or a kept one cannot be used.
[[nodiscard]] AudioSettings loadAudioSettings();
void saveAudioSettings(const AudioSettings &settings);
