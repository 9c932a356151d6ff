#include "host_services.h"

#include "qt_host_services.h"

#include <QDir>

namespace {
std::unique_ptr<HostServices> &current()
{
    static std::unique_ptr<HostServices> services;
    return services;
}
} // namespace

HostServices &host()
{
    auto &services = current();
    if (!services)
        services = std::make_unique<QtHostServices>();
    return *services;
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
