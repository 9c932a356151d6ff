#include "platform_clock.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

const QString Timedated = QStringLiteral("org.freedesktop.timedate1");
const QString TimedatedPath = QStringLiteral("/org/freedesktop/timedate1");

constexpr std::int64_t NsecsPerSecond = 1'000'000'000;
// Reading a property never waits on a person.
constexpr int PropertyTimeoutMs = 25'000;

std::int64_t realtimeNsecs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * NsecsPerSecond + now.tv_nsec;
}

// The record as nanoseconds since 1970; nothing for a date that does not exist or lies before.
std::optional<std::int64_t> nsecsSinceEpoch(const SystemTime &utc)
{
    const QDateTime at(QDate(utc.wYear, utc.wMonth, utc.wDay),
        QTime(utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds), Qt::UTC);
    if (!at.isValid() || at.toMSecsSinceEpoch() < 0)
        return std::nullopt;
    return at.toMSecsSinceEpoch() * 1'000'000;
}

// What the change would move the clock by, measured now.
std::int64_t offsetNow(const ClockChange &change)
{
    if (change.kind == ClockChange::Kind::StepBy)
        return change.offsetNsecs;
    return *nsecsSinceEpoch(change.utc) - realtimeNsecs();
}

// The offset goes with the refusal, so the operator sees whether the system's own time is right:
// positive when the PC clock is behind the time received.
QString networkTimeIsOn(std::int64_t offsetNsecs)
{
    const std::int64_t magnitude = offsetNsecs < 0 ? -offsetNsecs : offsetNsecs;
    QString text = QStringLiteral("the system keeps its own time (network time synchronisation is on); "
                                  "the measured offset was %1%2 s")
                       .arg(offsetNsecs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(double(magnitude) / double(NsecsPerSecond), 0, 'f', 3);
    if (magnitude >= 500'000) // shown as at least a millisecond
        text += offsetNsecs < 0 ? QStringLiteral(" (the PC clock is ahead)")
                                : QStringLiteral(" (the PC clock is behind)");
    return text;
}

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    return std::any_of(
        names.begin(), names.end(), [&name](const char *n) { return name == QLatin1String(n); });
}

// True for the errors that say timedated is not there to ask.
bool timedatedIsMissing(const QString &errorName)
{
    return isOneOf(errorName,
        {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
            "org.freedesktop.DBus.Error.Spawn.ServiceNotFound",
            "org.freedesktop.DBus.Error.Spawn.ChildExited", "org.freedesktop.systemd1.NoSuchUnit",
            "org.freedesktop.systemd1.UnitMasked"});
}

// Timedated's error reply in words the operator can act on.
QString refusalFor(const QDBusMessage &error, std::int64_t offsetNsecs)
{
    const QString name = error.errorName();
    if (name == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        || error.errorMessage().contains(QLatin1String("Automatic time synchronization is enabled")))
        return networkTimeIsOn(offsetNsecs);
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return QStringLiteral("the change of the clock was not authorised");
    if (name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return QStringLiteral("the change of the clock needs authorisation, and no authorisation agent "
                              "is running to ask for it");
    if (isOneOf(name, {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout"}))
        return QStringLiteral("systemd-timedated gave no answer in time");
    if (timedatedIsMissing(name))
        return QStringLiteral("the program may not set the clock, and systemd-timedated is not there to ask");
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("the connection to the system bus was lost");
    return QStringLiteral("systemd-timedated refused: %1")
        .arg(error.errorMessage().isEmpty() ? name : error.errorMessage());
}

ClockChangeDone ignoringGoneReceiver(QObject *receiver, ClockChangeDone done)
{
    return [receiver = QPointer<QObject>(receiver), done = std::move(done)](const ClockChangeResult &result) {
        if (receiver)
            done(result);
    };
}

} // namespace

TimedatedClock::TimedatedClock(QDBusConnection bus, DirectSetter direct, QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , direct_(std::move(direct))
{
}

void TimedatedClock::change(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    const ClockChangeDone answer = ignoringGoneReceiver(receiver, std::move(done));
    if (waiting_) {
        answer(ClockChangeResult::refused(
            QStringLiteral("a clock change is already waiting for authorisation")));
        return;
    }
    if (change.kind == ClockChange::Kind::SetTo && !nsecsSinceEpoch(change.utc)) {
        answer(ClockChangeResult::refused(QStringLiteral("the time to set is not a valid date")));
        return;
    }
    const int error = direct_(change);
    if (error == 0) {
        answer(ClockChangeResult::done());
        return;
    }
    if (error != EPERM) {
        answer(ClockChangeResult::refused(QStringLiteral("the clock could not be set: %1")
                                              .arg(QString::fromLocal8Bit(std::strerror(error)))));
        return;
    }
    if (!bus_.isConnected()) {
        answer(ClockChangeResult::refused(
            QStringLiteral("the program may not set the clock, and there is no system bus to ask "
                           "systemd-timedated on")));
        return;
    }
    // The offset is measured now, when the time arrived, and handed to timedated as a relative
    // change: however long the prompt stays open, the clock moves by what was measured.
    waiting_ = Waiting {answer, offsetNow(change)};
    askForNetworkTime();
}

int TimedatedClock::setRealtimeClock(const ClockChange &change)
{
    std::int64_t at = 0;
    if (change.kind == ClockChange::Kind::SetTo) {
        const std::optional<std::int64_t> utc = nsecsSinceEpoch(change.utc);
        if (!utc)
            return EINVAL;
        at = *utc;
    } else {
        at = realtimeNsecs() + change.offsetNsecs;
    }
    if (at < 0)
        return EINVAL;
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(at / NsecsPerSecond);
    ts.tv_nsec = static_cast<long>(at % NsecsPerSecond);
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

// Where timedated keeps the time itself, it would refuse SetTime anyway (after the prompt, on
// some versions), so its NTP property is read first.
void TimedatedClock::askForNetworkTime()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        Timedated, TimedatedPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Timedated << QStringLiteral("NTP");
    watch(get, std::min(PropertyTimeoutMs, answerTimeoutMs_), &TimedatedClock::onNetworkTime);
}

void TimedatedClock::onNetworkTime(QDBusPendingCallWatcher *watcher)
{
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ReplyMessage) {
        if (reply.arguments().value(0).value<QDBusVariant>().variant().toBool()) {
            finish(ClockChangeResult::refused(networkTimeIsOn(waiting_->offsetNsecs)));
            return;
        }
    } else if (timedatedIsMissing(reply.errorName())
        || isOneOf(reply.errorName(),
            {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Disconnected"})) {
        finish(ClockChangeResult::refused(refusalFor(reply, waiting_->offsetNsecs)));
        return;
    }
    // Network time off, or a timedated without the property: SetTime itself will say.
    askToSetTime();
}

void TimedatedClock::askToSetTime()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(Timedated, TimedatedPath, Timedated, QStringLiteral("SetTime"));
    const qint64 usecs = waiting_->offsetNsecs / 1000;
    call << usecs << true << true; // microseconds, relative to the clock when timedated sets it, interactive
    call.setInteractiveAuthorizationAllowed(true);
    watch(call, answerTimeoutMs_, &TimedatedClock::onTimeSet);
}

void TimedatedClock::onTimeSet(QDBusPendingCallWatcher *watcher)
{
    const QDBusMessage reply = watcher->reply();
    finish(reply.type() == QDBusMessage::ReplyMessage
            ? ClockChangeResult::done()
            : ClockChangeResult::refused(refusalFor(reply, waiting_->offsetNsecs)));
}

void TimedatedClock::finish(const ClockChangeResult &result)
{
    // Cleared before the answer goes out, so the receiver may ask again from inside `done`.
    const ClockChangeDone done = std::move(waiting_->done);
    waiting_.reset();
    done(result);
}

void TimedatedClock::watch(
    const QDBusMessage &call, int timeoutMs, void (TimedatedClock::*handler)(QDBusPendingCallWatcher *))
{
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handler](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        (this->*handler)(w);
    });
}

void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    // One setter for the program's life, so a prompt still open is known to the next change.
    static QPointer<TimedatedClock> setter;
    if (!setter)
        setter = new TimedatedClock(
            QDBusConnection::systemBus(), &TimedatedClock::setRealtimeClock, QCoreApplication::instance());
    setter->change(change, receiver, std::move(done));
}
