#pragma once

#include <QList>
#include <QString>

// How a rig model is reached, which decides what its port setting means.
enum class RigPortKind {
    None, // nothing to connect to (Hamlib's dummy rig)
    Serial, // a serial device at a chosen speed
    Network, // host:port of a server, such as a running rigctld
    Device, // another kind of device file (USB, parallel, sound card)
};

// One rig model as Hamlib knows it.
struct RigModel
{
    int number = 0; // Hamlib's model number
    QString manufacturer;
    QString name;
    RigPortKind port = RigPortKind::None;
    int minSpeed = 0; // serial speeds the rig talks at, in baud
    int maxSpeed = 0;

    // "Manufacturer Name", as the operator looks for it.
    [[nodiscard]] QString displayName() const;
};

// Hamlib's own list of rig models, by manufacturer and then name.
[[nodiscard]] const QList<RigModel> &rigModels();
// The model with Hamlib's number, or nullptr when Hamlib has none.
[[nodiscard]] const RigModel *findRigModel(int number);

// Hamlib's model numbers of its two rigs without a radio: a rig simulated in the program, and a
// running rigctld reached over the network.
inline constexpr int DummyRigModel = 1;
inline constexpr int NetworkRigModel = 2;
