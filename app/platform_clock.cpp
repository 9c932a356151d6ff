/*
 * Carries out a clock change on the running platform: either sets the PC clock to a given UTC
 * moment or steps it by an offset in nanoseconds from now. On Windows the system time is written
 * directly. Elsewhere the real-time clock is set, and on lack of privilege the same change is
 * handed to systemd-timedated over the system bus. Whatever the route, the caller hears only
 * whether it worked, with "not permitted" as the reason for any failure.
 */
#include "platform_clock.h"

#ifdef _WIN32
#include <windows.h>

namespace {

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

// FILETIME counts 100-nanosecond ticks, so the offset is divided by 100 and any remainder under
// 100 ns is dropped. For example, -1,500,000,000 ns becomes -15,000,000 ticks, 1.5 s back;
// unsigned wraparound makes the negative addition land correctly.
bool stepWindowsClock(std::int64_t offsetNsecs)
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER ticks {};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart += offsetNsecs / 100;
    FILETIME then {};
    then.dwLowDateTime = ticks.LowPart;
    then.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME st {};
    return FileTimeToSystemTime(&then, &st) && SetSystemTime(&st) != 0;
}

} // namespace

void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    const bool set = change.kind == ClockChange::Kind::SetTo ? setWindowsClock(change.utc)
                                                             : stepWindowsClock(change.offsetNsecs);
    // The outcome is delivered directly, before returning, and only while a receiver is given.
    if (receiver)
        done(set ? ClockChangeResult::done() : ClockChangeResult::refused(QStringLiteral("not permitted")));
}

#else

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QObject>

#include <cerrno>
#include <ctime>

namespace {

// Without the privilege to set the clock itself, the program asks systemd-timedated, which may
// let the user authorise the change. Answers false where there is no such service, the user
// declines, or timedated refuses (for one, while automatic time synchronisation is on).
bool setClockThroughTimedated(qint64 usecSinceEpoch)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.timedate1"),
        QStringLiteral("/org/freedesktop/timedate1"), QStringLiteral("org.freedesktop.timedate1"),
        QStringLiteral("SetTime"));
    call << usecSinceEpoch << false << true; // UTC microseconds, not relative, interactive
    call.setInteractiveAuthorizationAllowed(true);
    // Leaves time for the user to answer the authorisation prompt.
    constexpr int ReplyTimeoutMs = 120'000;
    const QDBusMessage reply = bus.call(call, QDBus::Block, ReplyTimeoutMs);
    // Only a method reply counts as success; an error reply, a refusal or the two-minute timeout
    // yields another type.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool setPlatformClock(const SystemTime &utc)
{
    const QDateTime at(QDate(utc.wYear, utc.wMonth, utc.wDay),
        QTime(utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds), Qt::UTC);
    // Dates Qt cannot build, and moments before 1970, are refused before the clock is touched.
    if (!at.isValid() || at.toMSecsSinceEpoch() < 0)
        return false;
    const qint64 msecs = at.toMSecsSinceEpoch();
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(msecs / 1000);
    // Milliseconds split into seconds and nanoseconds: 1,234 ms gives 1 s and 234,000,000 ns.
    ts.tv_nsec = static_cast<long>(msecs % 1000) * 1'000'000L;
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return true;
    // Only a privilege refusal goes on to timedated; any other error ends here.
    if (errno != EPERM)
        return false;
    return setClockThroughTimedated(msecs * 1000);
}

bool stepPlatformClock(std::int64_t offsetNsecs)
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Everything is in nanoseconds. For example, 100 s + 900,000,000 ns plus an offset of
    // 200,000,000 gives 101,100,000,000, which splits into 101 s and 100,000,000 ns.
    const std::int64_t at = std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec + offsetNsecs;
    ts.tv_sec = static_cast<time_t>(at / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(at % 1'000'000'000);
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return true;
    if (errno != EPERM)
        return false;
    // The clock is read again so that the step counts from the moment of the request to timedated,
    // not from before the refused attempt.
    clock_gettime(CLOCK_REALTIME, &ts);
    return setClockThroughTimedated(
        (std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec + offsetNsecs) / 1000);
}

} // namespace

void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    const bool set = change.kind == ClockChange::Kind::SetTo ? setPlatformClock(change.utc)
                                                             : stepPlatformClock(change.offsetNsecs);
    if (receiver)
        done(set ? ClockChangeResult::done() : ClockChangeResult::refused(QStringLiteral("not permitted")));
}

#endif
