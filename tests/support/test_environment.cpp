#include "test_environment.h"

#include "forms.h"
#include "sync_session.h"

TestEnvironment::TestEnvironment(const QDateTime &now)
    : CoreTestEnvironment(now)
{
    Forms::instance().reset();
    resetSyncSession();
    host().onMainWindowState = applyMainWindowState;
}

TestEnvironment::~TestEnvironment()
{
    Forms::instance().reset();
    resetSyncSession();
}
