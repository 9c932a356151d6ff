#include "core_test_environment.h"

#include "server_etiquette.h"
#include "settings_writer.h"

#include <QSettings>

CoreTestEnvironment::CoreTestEnvironment(const QDateTime &now)
{
    // What servers asked of the program lasts as long as it runs: each case is a new run.
    serverEtiquette().forget();
    serverEtiquette().setMinimumSpacingMs(ServerEtiquette::MinimumSpacingMs);
    // The user's settings stay in this case's own folder; what an earlier case wrote goes to its own.
    settingsWriter::flush();
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("settings")));
    auto host = std::make_unique<RecordingHostServices>(dir_.path());
    host_ = host.get();
    setHost(std::move(host));
    auto clock = std::make_unique<FixedClock>(now);
    clock_ = clock.get();
    setWallClock(std::move(clock));
}

void CoreTestEnvironment::useSystemClock()
{
    clock_ = nullptr;
    setWallClock(nullptr);
}

ShiftedClock &CoreTestEnvironment::useShiftedClock()
{
    clock_ = nullptr;
    auto clock = std::make_unique<ShiftedClock>();
    ShiftedClock &shifted = *clock;
    setWallClock(std::move(clock));
    return shifted;
}

void CoreTestEnvironment::useNanosecondClock(const qint64 &nowNs)
{
    clock_ = nullptr;
    setWallClock(std::make_unique<NanosecondClock>(nowNs));
}

CoreTestEnvironment::~CoreTestEnvironment()
{
    settingsWriter::flush();
    setHost(nullptr);
    setWallClock(nullptr);
}
