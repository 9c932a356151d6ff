#include "rig_settings.h"

#include "rig_models.h"
#include "user_settings.h"

namespace {

const QString Group = QStringLiteral("rig");

// "host:port", the host a name or an address (IPv6 in brackets), the port 1 to 65535.
bool isHostAndPort(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString host = text.left(colon);
    const QString port = text.mid(colon + 1);
    bool isNumber = false;
    const int number = port.toInt(&isNumber);
    if (!isNumber || number < 1 || number > 65535 || port.startsWith(QLatin1Char('+')))
        return false;
    if (host.contains(QLatin1Char(' ')))
        return false;
    // A bare IPv6 address would be ambiguous with the port; it must be bracketed.
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    return bracketed ? host.size() > 2 : !host.contains(QLatin1Char(':'));
}

} // namespace

const QList<int> &serialSpeeds()
{
    static const QList<int> speeds {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return speeds;
}

RigSettingsProblem checkRigSettings(const RigSettings &settings)
{
    return checkRigSettings(settings, findRigModel(settings.model));
}

RigSettingsProblem checkRigSettings(const RigSettings &settings, const RigModel *model)
{
    if (!model)
        return RigSettingsProblem::UnknownModel;
    const QString port = settings.port.trimmed();
    switch (model->port) {
    case RigPortKind::None:
        return RigSettingsProblem::None;
    case RigPortKind::Network:
        return isHostAndPort(port) ? RigSettingsProblem::None : RigSettingsProblem::BadAddress;
    case RigPortKind::Device:
        return port.isEmpty() ? RigSettingsProblem::NoDevice : RigSettingsProblem::None;
    case RigPortKind::Serial:
        if (port.isEmpty())
            return RigSettingsProblem::NoDevice;
        // A model that names no range talks at any of the usual speeds.
        if (!serialSpeeds().contains(settings.speed)
            || (model->minSpeed > 0 && settings.speed < model->minSpeed)
            || (model->maxSpeed > 0 && settings.speed > model->maxSpeed))
            return RigSettingsProblem::BadSpeed;
        return RigSettingsProblem::None;
    }
    return RigSettingsProblem::None;
}

RigSettings loadRigSettings()
{
    QSettings settings = userSettings();
    settings.beginGroup(Group);
    const RigSettings defaults;
    return {settings.value(QStringLiteral("enabled"), defaults.enabled).toBool(),
        settings.value(QStringLiteral("model"), defaults.model).toInt(),
        settings.value(QStringLiteral("port"), defaults.port).toString(),
        settings.value(QStringLiteral("speed"), defaults.speed).toInt()};
}

void saveRigSettings(const RigSettings &rig)
{
    QSettings settings = userSettings();
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("enabled"), rig.enabled);
    settings.setValue(QStringLiteral("model"), rig.model);
    settings.setValue(QStringLiteral("port"), rig.port.trimmed());
    settings.setValue(QStringLiteral("speed"), rig.speed);
}

QString rigPlace(const RigSettings &settings)
{
    const RigModel *model = findRigModel(settings.model);
    if (model && model->port == RigPortKind::None)
        return model->displayName();
    return settings.port.trimmed();
}
