#pragma once

#include "audio_settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class PulseSourceList;

// How the monitor listens: the sound server's input (its list is asked for without waiting, monitors
// of outputs included), the CW pitch, CW reverse and the rig's passband while listening. OK saves them
// only when they can be used; otherwise it says what to change and saves nothing.
class AudioSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AudioSettingsDialog(const AudioSettings &settings, QWidget *parent = nullptr);

    // The settings as the controls show them; a field that is not a number reads as -1.
    [[nodiscard]] AudioSettings settings() const;

    void accept() override;

private:
    QComboBox *sourceBox = nullptr;
    QLineEdit *pitchEdit = nullptr;
    QCheckBox *reverseCheck = nullptr;
    QLineEdit *passbandEdit = nullptr;
    QLabel *serverLabel = nullptr;
    QLabel *problemLabel = nullptr;
    PulseSourceList *sourceList_ = nullptr;
};
