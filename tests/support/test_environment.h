#pragma once

#include "core_test_environment.h"

// A clean slate for one window test: the widget-free environment, no window loaded, a fresh sync
// session, and minimising or restoring that really reaches the main window.
class TestEnvironment : public CoreTestEnvironment
{
public:
    explicit TestEnvironment(const QDateTime &now = QDateTime(QDate(2004, 7, 16), QTime(17, 3, 9)));
    ~TestEnvironment();
};
