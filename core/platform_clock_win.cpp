#include "platform_clock.h"

#include <QObject>

#include <windows.h>

// Windows never prompts for the clock: SetSystemTime succeeds or fails at once, so the answer is
// given before changePlatformClock returns, and no change ever waits for another.

namespace {

constexpr std::int64_t NsecsPerTick = 100; // FILETIME counts 100-nanosecond ticks

bool setWindowsClock(const SystemTime &utc)
{
    SYSTEMTIME st {};
    st.wYear = utc.wYear;
    st.wMonth = utc.wMonth;
    st.wDayOfWeek = utc.wDayOfWeek;
    st.wDay = utc.wDay;
    st.wHour = utc.wHour;
    st.wMinute = utc.wMinute;
    st.wSecond = utc.wSecond;
    st.wMilliseconds = utc.wMilliseconds;
    return SetSystemTime(&st) != 0;
}

// Reads the clock right before setting it, so the offset applies to the time it is set at.
bool stepWindowsClock(std::int64_t offsetNsecs)
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER ticks {};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart += offsetNsecs / NsecsPerTick;
    FILETIME then {};
    then.dwLowDateTime = ticks.LowPart;
    then.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME st {};
    return FileTimeToSystemTime(&then, &st) && SetSystemTime(&st) != 0;
}

QString refusal(DWORD error)
{
    if (error == ERROR_PRIVILEGE_NOT_HELD)
        return QStringLiteral("the program may not set the clock (it needs to run as administrator)");
    if (error == ERROR_INVALID_PARAMETER)
        return QStringLiteral("the time to set is not a valid date");
    return QStringLiteral("SetSystemTime returned error %1").arg(error);
}

} // namespace

void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    const bool set = change.kind == ClockChange::Kind::SetTo ? setWindowsClock(change.utc)
                                                             : stepWindowsClock(change.offsetNsecs);
    const ClockChangeResult result
        = set ? ClockChangeResult::done() : ClockChangeResult::refused(refusal(GetLastError()));
    if (receiver)
        done(result);
}
