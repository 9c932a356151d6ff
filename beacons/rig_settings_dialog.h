#pragma once

#include "rig_settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The rig settings: whether the monitor tunes the rig, its Hamlib model, its port and serial speed.
// OK saves them only when they can be used; otherwise it says what to change and saves nothing.
class RigSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RigSettingsDialog(const RigSettings &settings, QWidget *parent = nullptr);

    // The settings as the controls show them.
    [[nodiscard]] RigSettings settings() const;

    void accept() override;

private:
    QCheckBox *enabledCheck = nullptr;
    QComboBox *modelBox = nullptr;
    QLineEdit *portEdit = nullptr;
    QComboBox *speedBox = nullptr;
    QLabel *problemLabel = nullptr;

    void modelChosen();
    [[nodiscard]] QString wording(RigSettingsProblem problem) const;
    [[nodiscard]] QWidget *fieldOf(RigSettingsProblem problem) const;
};
