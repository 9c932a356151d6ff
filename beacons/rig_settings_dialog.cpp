/*
 * Builds a dialog whose controls start from the given RigSettings, with the port and speed fields
 * switched on and off to fit the chosen model. settings() reads the controls back into a
 * RigSettings. accept() passes that to checkRigSettings and, on a problem, shows the wording next
 * to the field to change and keeps the dialog open; only settings without a problem are saved
 * before the dialog closes.
 */
#include "rig_settings_dialog.h"

#include "accessibility.h"
#include "settings_dialog_layout.h"
#include "rig_models.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

RigSettingsDialog::RigSettingsDialog(const RigSettings &settings, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("rigSettingsDialog"));
    setWindowTitle(QStringLiteral("Rig Control"));

    enabledCheck = new QCheckBox(QStringLiteral("&Tune the rig from the beacon monitor"), this);
    enabledCheck->setObjectName(QStringLiteral("enabledCheck"));
    enabledCheck->setChecked(settings.enabled);

    modelBox = new QComboBox(this);
    modelBox->setObjectName(QStringLiteral("modelBox"));
    for (const RigModel &model : rigModels())
        modelBox->addItem(model.displayName(), model.number);
    // A model Hamlib no longer has shows as the first of the list; OK then saves that one.
    modelBox->setCurrentIndex(qMax(0, modelBox->findData(settings.model)));

    portEdit = new QLineEdit(settings.port, this);
    portEdit->setObjectName(QStringLiteral("portEdit"));

    speedBox = new QComboBox(this);
    speedBox->setObjectName(QStringLiteral("speedBox"));
    for (int speed : serialSpeeds())
        speedBox->addItem(QString::number(speed), speed);
    // findData gives -1 for a speed not in the list, so such a saved speed shows as the first
    // speed offered, and OK saves that one.
    speedBox->setCurrentIndex(qMax(0, speedBox->findData(settings.speed)));

    problemLabel = makeProblemLabel(this);

    auto *form = new QFormLayout;
    form->addRow(enabledCheck);
    form->addRow(QStringLiteral("&Model:"), modelBox);
    form->addRow(QStringLiteral("&Port:"), portEdit);
    form->addRow(QStringLiteral("&Speed (baud):"), speedBox);

    layOutSettingsDialog(this, form, problemLabel);

    accessibility::exposeValue(modelBox);
    accessibility::exposeValue(speedBox);
    // The indices were set before this connect, so no signal reached modelChosen; the direct call
    // makes the port field, speed box and placeholder fit the model first shown.
    connect(modelBox, &QComboBox::currentIndexChanged, this, &RigSettingsDialog::modelChosen);
    modelChosen();
    setMinimumWidth(420);
}

RigSettings RigSettingsDialog::settings() const
{
    // Model and speed come from the items' data, not their shown text; the port loses surrounding
    // spaces, so " /dev/ttyUSB0 " is kept as "/dev/ttyUSB0".
    return {enabledCheck->isChecked(), modelBox->currentData().toInt(), portEdit->text().trimmed(),
        speedBox->currentData().toInt()};
}

void RigSettingsDialog::modelChosen()
{
    const RigModel *model = findRigModel(modelBox->currentData().toInt());
    // A model number findRigModel does not find is handled as a model with no port.
    const RigPortKind port = model ? model->port : RigPortKind::None;
    // The port is editable for every kind but None, and the speed only for Serial: a Network model
    // turns the port on and the speed off.
    portEdit->setEnabled(port != RigPortKind::None);
    speedBox->setEnabled(port == RigPortKind::Serial);
    switch (port) {
    case RigPortKind::None:
        portEdit->setPlaceholderText(QStringLiteral("no port: the rig is simulated"));
        break;
    case RigPortKind::Serial:
        portEdit->setPlaceholderText(QStringLiteral("serial device, e.g. /dev/ttyUSB0"));
        break;
    case RigPortKind::Network:
        portEdit->setPlaceholderText(QStringLiteral("rigctld's host:port, e.g. 127.0.0.1:4532"));
        break;
    case RigPortKind::Device:
        portEdit->setPlaceholderText(QStringLiteral("device, e.g. /dev/ttyUSB0"));
        break;
    }
}

// Builds the message for a refused setting; only BadSpeed depends on the chosen model.
QString RigSettingsDialog::wording(RigSettingsProblem problem) const
{
    const RigModel *model = findRigModel(modelBox->currentData().toInt());
    switch (problem) {
    case RigSettingsProblem::None:
        return QString();
    case RigSettingsProblem::UnknownModel:
        return QStringLiteral("Choose the rig model from the list.");
    case RigSettingsProblem::NoDevice:
        return QStringLiteral("Enter the device the rig is connected to, for example /dev/ttyUSB0.");
    case RigSettingsProblem::BadAddress:
        return QStringLiteral("Enter rigctld's address as host:port, for example 127.0.0.1:4532; the "
                              "port is a number from 1 to 65535.");
    case RigSettingsProblem::BadSpeed:
        // With no model found, the name is empty and the range reads 0 to 0.
        return QStringLiteral("The %1 talks at %2 to %3 baud; choose a speed in that range.")
            .arg(model ? model->displayName() : QString())
            .arg(model ? model->minSpeed : 0)
            .arg(model ? model->maxSpeed : 0);
    }
    return QString();
}

QWidget *RigSettingsDialog::fieldOf(RigSettingsProblem problem) const
{
    switch (problem) {
    case RigSettingsProblem::None:
        return nullptr;
    case RigSettingsProblem::UnknownModel:
        return modelBox;
    case RigSettingsProblem::NoDevice:
    case RigSettingsProblem::BadAddress:
        return portEdit;
    case RigSettingsProblem::BadSpeed:
        return speedBox;
    }
    return nullptr;
}

void RigSettingsDialog::accept()
{
    const RigSettings chosen = settings();
    const RigSettingsProblem problem = checkRigSettings(chosen);
    // Drops the label's buddy left over from an earlier refusal, so it never points at a field
    // that no longer has a problem.
    problemLabel->setBuddy(nullptr);
    if (problem != RigSettingsProblem::None) {
        // Returns without saving or closing, so the user can change the field and press OK again.
        accessibility::showFieldProblem(problemLabel, fieldOf(problem), wording(problem));
        return;
    }
    saveRigSettings(chosen);
    QDialog::accept();
}
