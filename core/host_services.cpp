#include "host_services.h"

#include <QDir>
#include <QtGlobal>

namespace {
std::unique_ptr<HostServices> &current()
{
    static std::unique_ptr<HostServices> services;
    return services;
}

// Stands in when no host was installed, a slip of the program's own start-up: the desktop does
// nothing, the clock is never changed, and each refusal says why, so the program runs on.
class NoHostServices : public HostServices
{
public:
    void openAddress(const QString &, QObject *, std::function<void()> failed) override
    {
        if (failed)
            failed();
    }
    void startProgram(const QString &, QObject *, std::function<void()> ended) override
    {
        if (ended)
            ended();
    }
    void messageBox(const QString &text, const QString &title, MessageIcon) override
    {
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
    }
    [[nodiscard]] QString applicationFolder() const override { return QDir::currentPath(); }
    void setMainWindowState(MainWindowState) override {}
    void changeClock(const ClockChange &, QObject *, ClockChangeDone done) override
    {
        done(ClockChangeResult::refused(QStringLiteral("the program has no way to set the clock")));
    }
};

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
        if (makeDefault()) {
            services = makeDefault()();
        } else {
            qWarning("no host services were installed: opening addresses and programs and setting the "
                     "clock are off");
            services = std::make_unique<NoHostServices>();
        }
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
