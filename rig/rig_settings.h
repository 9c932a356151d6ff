#pragma once

#include "rig_models.h"

#include <QList>
#include <QString>

struct RigModel;

// The operator's choice of rig: whether the monitor may tune it, which Hamlib model it is and how it
// is reached. Off until the operator turns it on.
struct RigSettings
{
    bool enabled = false;
    int model = NetworkRigModel; // a rigctld on this machine
    QString port = QStringLiteral("127.0.0.1:4532"); // serial device, or host:port for the network rig
    int speed = 9600; // baud, for serial rigs

    bool operator==(const RigSettings &) const = default;
};

// The serial speeds offered, in baud.
[[nodiscard]] const QList<int> &serialSpeeds();

// Why settings cannot be used; the window words the message.
enum class RigSettingsProblem {
    None,
    UnknownModel, // Hamlib has no such model
    NoDevice, // a serial or device rig without a device name
    BadAddress, // a network rig whose port is not host:port with a port from 1 to 65535
    BadSpeed, // a serial rig at a speed it does not talk at
};

// What is wrong with the settings, checked against Hamlib's list of models.
[[nodiscard]] RigSettingsProblem checkRigSettings(const RigSettings &settings);
// The same against the model given (nullptr: a model Hamlib does not have).
[[nodiscard]] RigSettingsProblem checkRigSettings(const RigSettings &settings, const RigModel *model);

// The settings kept in the user's settings (organisation and application "Sparvane", group "rig");
// the defaults where none are kept.
[[nodiscard]] RigSettings loadRigSettings();
// Where the rig is, for a message about it: its port, or the model's name for a rig with no port.
[[nodiscard]] QString rigPlace(const RigSettings &settings);
void saveRigSettings(const RigSettings &settings);
