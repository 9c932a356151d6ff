#include "rig_models.h"

#include "hamlib_library.h"

#include <algorithm>

namespace {

RigPortKind portKind(rig_port_t port)
{
    switch (port) {
    case RIG_PORT_NONE:
        return RigPortKind::None;
    case RIG_PORT_SERIAL:
        return RigPortKind::Serial;
    case RIG_PORT_NETWORK:
    case RIG_PORT_UDP_NETWORK:
        return RigPortKind::Network;
    default:
        return RigPortKind::Device;
    }
}

int addModel(const rig_caps *caps, rig_ptr_t data)
{
    auto *models = static_cast<QList<RigModel> *>(data);
    models->append({static_cast<int>(caps->rig_model), QString::fromUtf8(caps->mfg_name).trimmed(),
        QString::fromUtf8(caps->model_name).trimmed(), portKind(caps->port_type), caps->serial_rate_min,
        caps->serial_rate_max});
    return 1; // go on with the next model
}

QList<RigModel> loadModels()
{
    QList<RigModel> models;
    const HamlibLibrary *library = hamlib();
    if (!library)
        return models;
    library->rig_list_foreach(addModel, &models);
    std::sort(models.begin(), models.end(), [](const RigModel &a, const RigModel &b) {
        const int byMaker = QString::compare(a.manufacturer, b.manufacturer, Qt::CaseInsensitive);
        if (byMaker != 0)
            return byMaker < 0;
        const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.number < b.number;
    });
    return models;
}

} // namespace

QString RigModel::displayName() const
{
    return manufacturer + QLatin1Char(' ') + name;
}

const QList<RigModel> &rigModels()
{
    static const QList<RigModel> models = loadModels();
    return models;
}

const RigModel *findRigModel(int number)
{
    const QList<RigModel> &models = rigModels();
    const auto found = std::find_if(
        models.begin(), models.end(), [number](const RigModel &model) { return model.number == number; });
    return found == models.end() ? nullptr : &*found;
}
