#include "test_environment.h"

TestEnvironment::TestEnvironment(const QDateTime &now)
{
    Forms::instance().reset();
    auto host = std::make_unique<RecordingHostServices>(dir_.path());
    host_ = host.get();
    setHost(std::move(host));
    auto clock = std::make_unique<FixedClock>(now);
    clock_ = clock.get();
    setWallClock(std::move(clock));
}

TestEnvironment::~TestEnvironment()
{
    Forms::instance().reset();
    setHost(nullptr);
    setWallClock(nullptr);
}
