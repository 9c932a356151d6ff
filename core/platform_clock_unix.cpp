#include "platform_clock.h"

#include "kernel_time.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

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
QString refusalFor(const QString &name, const QString &message, std::int64_t offsetNsecs, bool unattended)
{
    if (name == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        || message.contains(QLatin1String("Automatic time synchronization is enabled")))
        return networkTimeIsOn(offsetNsecs);
    if (unattended
        && isOneOf(name,
            {"org.freedesktop.DBus.Error.AccessDenied",
                "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"}))
        return QStringLiteral("not authorised to set the clock unattended");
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
    return QStringLiteral("systemd-timedated refused: %1").arg(message.isEmpty() ? name : message);
}

ClockChangeDone ignoringGoneReceiver(QObject *receiver, ClockChangeDone done)
{
    return [receiver = QPointer<QObject>(receiver), done = std::move(done)](const ClockChangeResult &result) {
        if (receiver)
            done(result);
    };
}

} // namespace

struct TimedatedClock::Link
{
    QMutex mutex;
    TimedatedClock *owner = nullptr;

    void post(int request, const Outcome &outcome)
    {
        const QMutexLocker locked(&mutex);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [clock = owner, request, outcome] { clock->settle(request, outcome); },
                Qt::QueuedConnection);
    }
};

// The conversation with timedated, on the bus thread: the connection is opened there (it may block
// for as long as the bus likes), and every call's answer arrives there.
class TimedatedConversation : public QObject
{
public:
    using Outcome = TimedatedClock::Outcome;
    using Kind = Outcome::Kind;

    TimedatedConversation(TimedatedClock::BusOpener open, std::shared_ptr<TimedatedClock::Link> link)
        : open_(std::move(open))
        , link_(std::move(link))
    {
    }

    void ask(int request, int propertyTimeoutMs)
    {
        if (!bus_)
            bus_ = open_();
        if (!bus_->isConnected()) {
            link_->post(request, {Kind::NoBus, {}, {}});
            return;
        }
        link_->post(request, {Kind::BusOpened, {}, {}});
        // Where timedated keeps the time itself, it would refuse SetTime anyway (after the prompt,
        // on some versions), so its NTP property is read first, and then whether the clock is
        // synchronised.
        QDBusMessage get = QDBusMessage::createMethodCall(Timedated, TimedatedPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << Timedated << QStringLiteral("NTP");
        watch(get, propertyTimeoutMs,
            [this, request, propertyTimeoutMs](const QDBusMessage &reply) {
            if (reply.type() == QDBusMessage::ReplyMessage) {
                if (reply.arguments().value(0).value<QDBusVariant>().variant().toBool()) {
                    link_->post(request, {Kind::NetworkTimeOn, {}, {}});
                    return;
                }
            } else if (timedatedIsMissing(reply.errorName())
                || isOneOf(reply.errorName(),
                    {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Disconnected"})) {
                link_->post(request, {Kind::Error, reply.errorName(), reply.errorMessage()});
                return;
            }
            // Network time off, or a timedated without the property: SetTime itself will say.
            askWhetherSynchronised(request, propertyTimeoutMs);
        });
    }

private:
    // A time service that timedated does not manage (chronyd started on its own, say) still
    // disciplines the clock: timedated's NTPSynchronized says so, from the kernel's own reading.
    void askWhetherSynchronised(int request, int propertyTimeoutMs)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(Timedated, TimedatedPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << Timedated << QStringLiteral("NTPSynchronized");
        watch(get, propertyTimeoutMs, [this, request](const QDBusMessage &reply) {
            if (reply.type() == QDBusMessage::ReplyMessage
                && reply.arguments().value(0).value<QDBusVariant>().variant().toBool()) {
                link_->post(request, {Kind::NetworkTimeOn, {}, {}});
                return;
            }
            // Nobody keeps the clock: the program may set it itself, or else ask timedated to.
            link_->post(request, {Kind::MaySet, {}, {}});
        });
    }

public:
    // Asks timedated to step the clock by `usecs`, unless the request was given up meanwhile.
    void setTime(int request, const std::shared_ptr<std::atomic<int>> &state, qint64 usecs, bool unattended)
    {
        // Given up on the UI thread already: then nothing goes out, so nothing can be applied later.
        int asking = TimedatedClock::Asking;
        if (!state->compare_exchange_strong(asking, TimedatedClock::Sent)) {
            link_->post(request, {Kind::Dropped, {}, {}});
            return;
        }
        link_->post(request, {Kind::SetTimeSent, {}, {}});
        QDBusMessage call
            = QDBusMessage::createMethodCall(Timedated, TimedatedPath, Timedated, QStringLiteral("SetTime"));
        // Microseconds, relative to the clock when timedated sets it, and whether a prompt may ask
        // for authorisation: never for a change nobody watches.
        call << usecs << true << !unattended;
        call.setInteractiveAuthorizationAllowed(!unattended);
        // As long as the call is open, timedated may still apply it: its answer is awaited without end,
        // so that the setter knows when another change is safe to ask for.
        watch(call, std::numeric_limits<int>::max(), [this, request](const QDBusMessage &reply) {
            if (reply.type() == QDBusMessage::ReplyMessage)
                link_->post(request, {Kind::Set, {}, {}});
            else
                link_->post(request, {Kind::Error, reply.errorName(), reply.errorMessage()});
        });
    }

    void watch(const QDBusMessage &call, int timeoutMs, std::function<void(const QDBusMessage &)> handler)
    {
        auto *watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, timeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [handler = std::move(handler)](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                handler(w->reply());
            });
    }

    TimedatedClock::BusOpener open_;
    std::shared_ptr<TimedatedClock::Link> link_;
    std::optional<QDBusConnection> bus_;
};

TimedatedClock::TimedatedClock(
    BusOpener openBus, DirectSetter direct, ServiceKeepsTime serviceKeepsTime, QObject *parent)
    : QObject(parent)
    , link_(std::make_shared<Link>())
    , thread_(new QThread)
    , direct_(std::move(direct))
    , serviceKeepsTime_(
          serviceKeepsTime ? std::move(serviceKeepsTime) : ServiceKeepsTime([] { return false; }))
    , limit_(new QTimer(this))
{
    link_->owner = this;
    conversation_ = new TimedatedConversation(std::move(openBus), link_);
    conversation_->moveToThread(thread_);
    connect(thread_, &QThread::finished, conversation_, &QObject::deleteLater);
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    thread_->setObjectName(QStringLiteral("clock setter's bus"));
    thread_->start();
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, &TimedatedClock::timedOut);
}

TimedatedClock::TimedatedClock(QDBusConnection bus, DirectSetter direct, QObject *parent)
    : TimedatedClock([bus] { return bus; }, std::move(direct), {}, parent)
{
}

TimedatedClock::~TimedatedClock()
{
    {
        const QMutexLocker locked(&link_->mutex);
        link_->owner = nullptr;
    }
    thread_->quit();
    // A thread still waiting for a bus that never answers is left to end on its own; it posts to
    // nobody now, and deletes itself when it ends.
    thread_->wait(200);
}

void TimedatedClock::change(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    const ClockChangeDone answer = ignoringGoneReceiver(receiver, std::move(done));
    if (pending_) {
        answer(ClockChangeResult::refused(pending_->done
                ? QStringLiteral("a clock change is already waiting for authorisation")
                : QStringLiteral("an earlier clock change is still pending with systemd-timedated and may "
                                 "yet be applied; no other is asked for until it is answered")));
        return;
    }
    if (change.kind == ClockChange::Kind::SetTo && !nsecsSinceEpoch(change.utc)) {
        answer(ClockChangeResult::refused(QStringLiteral("the time to set is not a valid date")));
        return;
    }
    // A root program could step the clock under a time service's feet; the two would fight.
    if (serviceKeepsTime_()) {
        answer(ClockChangeResult::refused(networkTimeIsOn(offsetNow(change))));
        return;
    }
    // The offset is measured now, when the time arrived, and the clock is moved by it relative to
    // the moment it is set: however long timedated or the prompt take, the clock moves by what was
    // measured.
    const int request = ++requests_;
    auto state = std::make_shared<std::atomic<int>>(Asking);
    pending_ = Pending {request, answer,
        change.lateAnswer ? ignoringGoneReceiver(receiver, change.lateAnswer) : ClockChangeDone(),
        offsetNow(change), false, state, change.unattended};
    limit_->start(busTimeoutMs_);
    const int propertyTimeoutMs = std::min(PropertyTimeoutMs, answerTimeoutMs_);
    QMetaObject::invokeMethod(
        conversation_,
        [conversation = conversation_, request, propertyTimeoutMs] { conversation->ask(request, propertyTimeoutMs); },
        Qt::QueuedConnection);
}

// Nobody else keeps the clock: the program sets it itself where it may; else it asks timedated.
// `refusal` is what the operator hears when it may not and timedated cannot be asked; empty when it can.
void TimedatedClock::setOrAsk(const QString &refusal)
{
    const int error = direct_(ClockChange::stepBy(pending_->offsetNsecs));
    if (error == 0) {
        finish(ClockChangeResult::done());
        return;
    }
    if (error != EPERM) {
        finish(ClockChangeResult::refused(
            QStringLiteral("the clock could not be set: %1").arg(QString::fromLocal8Bit(std::strerror(error)))));
        return;
    }
    if (!refusal.isEmpty()) {
        finish(ClockChangeResult::refused(refusal));
        return;
    }
    const qint64 usecs = pending_->offsetNsecs / 1000;
    QMetaObject::invokeMethod(
        conversation_,
        [conversation = conversation_, request = pending_->request, state = pending_->state, usecs,
            unattended = pending_->unattended] { conversation->setTime(request, state, usecs, unattended); },
        Qt::QueuedConnection);
}

void TimedatedClock::settle(int request, const Outcome &outcome)
{
    if (!pending_ || pending_->request != request)
        return; // given up before anything went out
    using Kind = Outcome::Kind;
    switch (outcome.kind) {
    case Kind::BusOpened:
        pending_->busOpened = true;
        if (pending_->done)
            limit_->start(answerTimeoutMs_);
        return;
    case Kind::SetTimeSent:
        return;
    case Kind::Dropped:
        pending_.reset();
        return;
    case Kind::Set:
        finish(ClockChangeResult::done());
        return;
    case Kind::MaySet:
        setOrAsk(QString());
        return;
    case Kind::NoBus:
        setOrAsk(QStringLiteral("the program may not set the clock, and there is no system bus to ask "
                                "systemd-timedated on"));
        return;
    case Kind::NetworkTimeOn:
        finish(ClockChangeResult::refused(networkTimeIsOn(pending_->offsetNsecs)));
        return;
    case Kind::Error: {
        const QString refusal
            = refusalFor(outcome.errorName, outcome.errorMessage, pending_->offsetNsecs, pending_->unattended);
        // Without timedated, nothing on the bus keeps the clock: the program may still set it itself.
        if (timedatedIsMissing(outcome.errorName) && pending_->state->load() == Asking)
            setOrAsk(refusal);
        else
            finish(ClockChangeResult::refused(refusal));
        return;
    }
    }
}

// The request's answer is late. If nothing has gone to timedated yet, nothing ever will; if the
// call is out, timedated may still apply it, and it is awaited before any other is sent.
void TimedatedClock::timedOut()
{
    if (!pending_ || !pending_->done)
        return;
    const ClockChangeDone done = std::exchange(pending_->done, nullptr);
    int asking = Asking;
    if (pending_->state->compare_exchange_strong(asking, GivenUp)) {
        const bool busOpened = pending_->busOpened;
        pending_.reset();
        done(ClockChangeResult::refused(busOpened
                ? QStringLiteral("systemd-timedated gave no answer in time")
                : QStringLiteral("the system bus gave no answer within %1 s")
                      .arg(QString::number(busTimeoutMs_ / 1000.0, 'g', 3))));
        return;
    }
    done(ClockChangeResult::refused(
        QStringLiteral("systemd-timedated gave no answer in time; the request is still pending and may "
                       "yet be applied")));
}

void TimedatedClock::finish(const ClockChangeResult &result)
{
    limit_->stop();
    // Cleared before the answer goes out, so the receiver may ask again from inside `done`. An
    // answer that comes after the caller heard it was late goes to whoever listens for one.
    const ClockChangeDone done = pending_->done ? std::move(pending_->done) : std::move(pending_->lateAnswer);
    pending_.reset();
    if (done)
        done(result);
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

void changePlatformClock(const ClockChange &change, QObject *receiver, ClockChangeDone done)
{
    // One setter for the program's life, so a prompt still open is known to the next change.
    static QPointer<TimedatedClock> setter;
    if (!setter)
        setter = new TimedatedClock([] { return QDBusConnection::systemBus(); },
            &TimedatedClock::setRealtimeClock, [] { return readKernelTimeStatus().synchronised; },
            QCoreApplication::instance());
    setter->change(change, receiver, std::move(done));
}
