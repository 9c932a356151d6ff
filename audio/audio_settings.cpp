/*
 * Checks, loads and saves the monitor's audio settings in the audio group of the user's settings,
 * using the same pitch and passband ranges to judge settings from the window and to repair stored
 * ones.
 */
#include "audio_settings.h"

#include "user_settings.h"

namespace {
const QString Group = QStringLiteral("audio");

bool pitchFits(int hz)
{
    return hz >= MinPitchHz && hz <= MaxPitchHz;
}

bool passbandFits(int hz)
{
    return hz >= 0 && hz <= MaxPassbandHz;
}
} // namespace

AudioSettingsProblem checkAudioSettings(const AudioSettings &settings)
{
    // Pitch is checked before passband, so settings with both out of range report BadPitch.
    if (!pitchFits(settings.pitchHz))
        return AudioSettingsProblem::BadPitch;
    if (!passbandFits(settings.passbandHz))
        return AudioSettingsProblem::BadPassband;
    return AudioSettingsProblem::None;
}

AudioSettings loadAudioSettings()
{
    QSettings stored = userSettings();
    stored.beginGroup(Group);
    const AudioSettings defaults;
    // A missing key takes the default's value. A stored value that is not a number becomes 0
    // through toInt; the pitch check then restores 700, but a passband of 0 is in range and is
    // kept, meaning the rig's own.
    AudioSettings settings {stored.value(QStringLiteral("source"), defaults.source).toString(),
        stored.value(QStringLiteral("pitch"), defaults.pitchHz).toInt(),
        stored.value(QStringLiteral("reverse"), defaults.reverse).toBool(),
        stored.value(QStringLiteral("passband"), defaults.passbandHz).toInt()};
    // A value edited by hand outside its range falls back to its default.
    if (!pitchFits(settings.pitchHz))
        settings.pitchHz = defaults.pitchHz;
    if (!passbandFits(settings.passbandHz))
        settings.passbandHz = defaults.passbandHz;
    return settings;
}

void saveAudioSettings(const AudioSettings &settings)
{
    QSettings stored = userSettings();
    stored.beginGroup(Group);
    stored.setValue(QStringLiteral("source"), settings.source);
    stored.setValue(QStringLiteral("pitch"), settings.pitchHz);
    stored.setValue(QStringLiteral("reverse"), settings.reverse);
    stored.setValue(QStringLiteral("passband"), settings.passbandHz);
}
