#include "host_services.h"

#include <QDir>
#include <QtGlobal>

namespace {
std::unique_ptr<HostServices> &current()
{
    static std::unique_ptr<HostServices> services;
    return services;
}

std::function<std::unique_ptr<HostServices>()> &makeDefault()
{
    static std::function<std::unique_ptr<HostServices>()> make;
    return make;
}
} // namespace

HostServices &host()
{
    auto &services = current();
    if (!services) {
        if (!makeDefault())
            qFatal("No host services: the program installs them before its first window");
        services = makeDefault()();
    }
    return *services;
}

void HostServices::askOperator(const QString &, QObject *, std::function<void(bool)> answer)
{
    answer(false);
}

void HostServices::askToSave(const QString &, QObject *, std::function<void(SaveAnswer)> answer)
{
    answer(SaveAnswer::Cancel);
}

void setDefaultHost(std::function<std::unique_ptr<HostServices>()> make)
{
    makeDefault() = std::move(make);
}

void setHost(std::unique_ptr<HostServices> services)
{
    current() = std::move(services);
}

QString bareFileName(const QString &backslashName)
{
    QString name = backslashName;
    while (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

QString applicationFile(const QString &backslashName)
{
    const QString name = bareFileName(backslashName);
    QString folder = host().applicationFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QDir::toNativeSeparators(folder + name);
}
