/*
 * Captures mono float audio from a PulseAudio server, whose library is loaded at run time, and
 * hands it on in time-stamped blocks; it also lists the server's sources. PulseConnection owns a
 * threaded main loop and a context. PulseCapture::Loop builds a record stream on that context, and
 * the stream's callbacks run on the loop's thread: they turn each fragment into an AudioBlock with
 * a smoothed UTC start and pass it to the handler there. Failures reach the owner's thread as
 * queued signals and are retried after retryMs, by reconnecting either the stream or the whole
 * context. Calls from the Qt side take the loop's lock before touching the Loop's fields.
 */
#include "pulse_capture.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "pulse_library.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// Samples per second asked of the server; the stream is one channel of native-endian 32-bit
// floats.
constexpr int DefaultRate = 12000;
constexpr int DefaultRetryMs = 2000;
// Gives a fragsize of 50 ms, which is 600 samples or 2,400 bytes at 12,000 Hz.
constexpr int FragmentMs = 50; // how much audio the server sends at a time
// A stamp this far from where the blocks before it lead is taken as it is: the stream started again,
// the server changed its latency, or the clock was set. Smaller differences (the jitter of the
// reading, the sound card's clock against the system's) are followed slowly, so the stamps run on
// evenly.
constexpr double RestampUs = 50'000;
// Each timed block moves the stamp 1/32 of the way toward what the clock measured. For example, a
// block measured 3,200 µs late starts only 100 µs later than where the blocks before it lead.
constexpr double StampFollowing = 1.0 / 32;

const QString NoLibrary = QStringLiteral("cannot load the PulseAudio library (libpulse)");

// Called only once pulseLibrary() has been found.
const PulseLibrary &pulse()
{
    // Dereferenced without a check. The loops and queries run only after start() or request() has
    // found the library.
    return *pulseLibrary();
}

// The default Clock: microseconds since the epoch by the system clock.
qint64 systemClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The server's text for the context's last error.
QString errorText(pa_context *context)
{
    return QString::fromUtf8(pulse().pa_strerror(pulse().pa_context_errno(context)));
}

// A threaded main loop and a context on it, shared by the capture and the list of sources.
struct PulseConnection
{
    pa_threaded_mainloop *mainloop = nullptr;
    pa_context *context = nullptr;

    // Calling it again keeps a loop that is already running. A loop that cannot start is freed, so
    // mainloop stays null, which stopLoop() and LoopLock treat as nothing to do.
    bool startLoop()
    {
        if (mainloop)
            return true;
        mainloop = pulse().pa_threaded_mainloop_new();
        if (!mainloop)
            return false;
        if (pulse().pa_threaded_mainloop_start(mainloop) < 0) {
            pulse().pa_threaded_mainloop_free(mainloop);
            mainloop = nullptr;
            return false;
        }
        return true;
    }
    // On the loop's thread, or holding its lock. False, with the reason, when it fails at once;
    // otherwise the state callback follows.
    bool connect(pa_context_notify_cb_t stateChanged, void *user, QString *reason)
    {
        // Each call makes a new context; every caller shown has dropped any earlier one first.
        context = pulse().pa_context_new(pulse().pa_threaded_mainloop_get_api(mainloop), "Sparvane");
        if (!context) {
            *reason = QStringLiteral("cannot talk to the sound server");
            return false;
        }
        // The state callback is set before connecting, so no state change is missed.
        pulse().pa_context_set_state_callback(context, stateChanged, user);
        // Never start a sound server of our own: the operator's is used, or none.
        if (pulse().pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            *reason = errorText(context);
            return false;
        }
        return true;
    }
    void dropContext()
    {
        // The state callback is cleared first, so disconnecting does not call back into a Loop or
        // Query that is being torn down.
        if (!context)
            return;
        pulse().pa_context_set_state_callback(context, nullptr, nullptr);
        pulse().pa_context_disconnect(context);
        pulse().pa_context_unref(context);
        context = nullptr;
    }
    // Not on the loop's thread.
    void stopLoop()
    {
        if (!mainloop)
            return;
        // The context is dropped under the lock, and the lock is released before
        // pa_threaded_mainloop_stop, which waits for the loop's thread and must not be called
        // holding the lock.
        pulse().pa_threaded_mainloop_lock(mainloop);
        dropContext();
        pulse().pa_threaded_mainloop_unlock(mainloop);
        pulse().pa_threaded_mainloop_stop(mainloop);
        pulse().pa_threaded_mainloop_free(mainloop);
        mainloop = nullptr;
    }
};

// Holds the main loop's lock for one scope. A null loop, one never started, makes it do nothing,
// so the setters work before start().
class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop)
        : loop_(loop)
    {
        if (loop_)
            pulse().pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock()
    {
        if (loop_)
            pulse().pa_threaded_mainloop_unlock(loop_);
    }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *loop_;
};

} // namespace

QString audioSourceLostText(const QString &reason)
{
    return QStringLiteral("audio source lost: ") + reason;
}

struct PulseCapture::Loop
{
    PulseCapture *owner = nullptr;
    PulseConnection connection;
    pa_stream *stream = nullptr;
    pa_time_event *retryEvent = nullptr;
    QByteArray source;
    int rate = DefaultRate;
    int retryMs = DefaultRetryMs;
    Clock clock = systemClockUs;
    BlockHandler handler;
    bool running = false;
    // Set once the context reaches READY, to tell a server that went away from one that was never
    // reached.
    bool serverWasUp = false;
    // tell() drops a text equal to the last one, so a retry every two seconds that fails for the
    // same reason tells the operator only once.
    QString told; // what the operator was told last
    // When false, the next block takes its measured time as it is, with no smoothing.
    bool stamped = false;
    double nextUs = 0; // where the blocks so far lead

    [[nodiscard]] QString sourceName() const
    {
        return source.isEmpty() ? QStringLiteral("the default source") : QString::fromUtf8(source);
    }

    // Runs on the loop's thread. The signal is sent on the owner's thread through a queued call,
    // after the QPointer confirms that the capture still exists.
    void tell(const QString &text, bool found)
    {
        if (text == told)
            return;
        told = text;
        QPointer<PulseCapture> to(owner);
        QMetaObject::invokeMethod(
            owner,
            [to, text, found] {
                if (!to)
                    return;
                if (found)
                    emit to->sourceFound(text);
                else
                    emit to->sourceLost(audioSourceLostText(text));
            },
            Qt::QueuedConnection);
    }

    void lost(const QString &reason)
    {
        tell(reason, false);
        scheduleRetry();
    }

    void connectContext()
    {
        QString reason;
        // On an immediate failure, the half-made context is dropped and a retry scheduled;
        // otherwise contextChanged follows.
        if (!connection.connect(&Loop::contextChanged, this, &reason)) {
            connection.dropContext();
            lost(QStringLiteral("no sound server (%1)").arg(reason));
        }
    }

    static void contextChanged(pa_context *context, void *user)
    {
        auto *loop = static_cast<Loop *>(user);
        switch (pulse().pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            loop->serverWasUp = true;
            loop->connectStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // A failure that arrives after stop() has cleared running is neither reported nor
            // retried.
            if (!loop->running)
                break;
            // The wording tells a server that went away apart from one that was never reached.
            loop->lost(loop->serverWasUp ? QStringLiteral("the sound server has gone (%1)").arg(errorText(context))
                                         : QStringLiteral("no sound server (%1)").arg(errorText(context)));
            break;
        default:
            break;
        }
    }

    void connectStream()
    {
        const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate), 1};
        stream = pulse().pa_stream_new(connection.context, "Beacons", &format, nullptr);
        if (!stream) {
            lost(QStringLiteral("%1: %2").arg(sourceName(), errorText(connection.context)));
            return;
        }
        pulse().pa_stream_set_state_callback(stream, &Loop::streamChanged, this);
        pulse().pa_stream_set_read_callback(stream, &Loop::readable, this);
        pa_buffer_attr attributes {};
        // -1 leaves these fields to the server. Only fragsize is set, so reads arrive about every
        // FragmentMs.
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.fragsize = static_cast<uint32_t>(pulse().pa_usec_to_bytes(FragmentMs * PA_USEC_PER_MSEC, &format));
        attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
        // The source chosen or nothing: a stream the server moves elsewhere would hear the wrong input.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
            | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
        // A new stream has no stamps to follow, so its first block takes the measured time.
        stamped = false;
        // An empty source passes null, which asks for the server's default source.
        if (pulse().pa_stream_connect_record(stream, source.isEmpty() ? nullptr : source.constData(), &attributes, flags) < 0)
            lost(QStringLiteral("%1: %2").arg(sourceName(), errorText(connection.context)));
    }

    static void streamChanged(pa_stream *stream, void *user)
    {
        auto *loop = static_cast<Loop *>(user);
        switch (pulse().pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            const char *device = pulse().pa_stream_get_device_name(stream);
            // Telling the device name also replaces told, so a later loss with the same reason as
            // before is reported again.
            loop->tell(device ? QString::fromUtf8(device) : loop->sourceName(), true);
            break;
        }
        case PA_STREAM_FAILED: {
            if (!loop->running)
                break;
            const int error = pulse().pa_context_errno(loop->connection.context);
            // NOENTITY is read as a missing source and KILLED as a source that was removed; any
            // other error is given with the server's text.
            if (error == PA_ERR_NOENTITY)
                loop->lost(QStringLiteral("no source %1").arg(loop->sourceName()));
            else if (error == PA_ERR_KILLED)
                loop->lost(QStringLiteral("%1 has gone").arg(loop->sourceName()));
            else
                loop->lost(QStringLiteral("%1: %2").arg(loop->sourceName(), errorText(loop->connection.context)));
            break;
        }
        default:
            break;
        }
    }

    static void readable(pa_stream *stream, size_t, void *user)
    {
        auto *loop = static_cast<Loop *>(user);
        // Drains everything readable in one callback. Each peeked fragment becomes its own block,
        // so block sizes follow what the server delivers.
        while (pulse().pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            // A failed peek or an empty buffer ends this callback; the next read callback carries
            // on.
            if (pulse().pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            if (!data) {
                // A hole in the stream: what follows starts afresh.
                pulse().pa_stream_drop(stream);
                loop->stamped = false;
                continue;
            }
            pa_usec_t latency = 0;
            int negative = 0;
            // The block's start is the clock's time minus the stream latency, with a negative
            // latency added instead. For example, now = 1,000,000,000 µs and a latency of 60,000
            // µs give 999,940,000 µs.
            const bool timed = pulse().pa_stream_get_latency(stream, &latency, &negative) == 0;
            const qint64 now = loop->clock();
            AudioBlock block;
            block.sampleRate = loop->rate;
            const auto *samples = static_cast<const float *>(data);
            // One float per sample, since the stream has a single channel.
            block.samples.assign(samples, samples + bytes / sizeof(float));
            // The fragment is released only after its samples are copied, because data points into
            // the server's buffer until then.
            pulse().pa_stream_drop(stream);
            const double latencyUs = timed ? (negative ? -double(latency) : double(latency)) : 0;
            block.startUs = loop->stamp(double(now) - latencyUs, timed, block.samples.size());
            // The handler runs on the loop's thread while the loop's lock is held.
            if (loop->handler)
                loop->handler(block);
        }
    }

    // Trace: with nextUs = 1,000,000 and a timed measurement of 1,003,200, the error is 3,200 ≤
    // 50,000, so the start is 1,000,100. With 600 samples at 12,000 Hz, nextUs becomes 1,050,100.
    // An untimed block starts at nextUs; an error over 50,000 µs takes the measured time.
    qint64 stamp(double measuredUs, bool timed, std::size_t count)
    {
        double startUs = measuredUs;
        if (stamped) {
            const double error = measuredUs - nextUs;
            if (!timed)
                startUs = nextUs;
            else if (std::abs(error) <= RestampUs)
                startUs = nextUs + error * StampFollowing;
        }
        stamped = true;
        nextUs = startUs + double(count) * 1e6 / rate;
        return std::llround(startUs);
    }

    void scheduleRetry()
    {
        // Reuses the one timer event when it exists, so repeated failures keep a single retry
        // pending, retryMs from now.
        pa_mainloop_api *api = pulse().pa_threaded_mainloop_get_api(connection.mainloop);
        timeval when {};
        pulse().pa_timeval_add(pulse().pa_gettimeofday(&when), pa_usec_t(retryMs) * PA_USEC_PER_MSEC);
        if (retryEvent)
            api->time_restart(retryEvent, &when);
        else
            retryEvent = api->time_new(api, &when, &Loop::retry, this);
    }

    static void retry(pa_mainloop_api *, pa_time_event *, const timeval *, void *user)
    {
        auto *loop = static_cast<Loop *>(user);
        if (!loop->running)
            return;
        // When the context is still READY, only the stream is remade. Otherwise the context is
        // rebuilt, and serverWasUp is cleared so that a server still missing is reported as no
        // sound server.
        loop->dropStream();
        if (loop->connection.context && pulse().pa_context_get_state(loop->connection.context) == PA_CONTEXT_READY) {
            loop->connectStream();
            return;
        }
        loop->connection.dropContext();
        loop->serverWasUp = false;
        loop->connectContext();
    }

    void dropStream()
    {
        if (!stream)
            return;
        // The callbacks are cleared first, so disconnecting cannot reach streamChanged and call
        // lost(). Only a stream that is READY or CREATING is disconnected.
        pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
        pulse().pa_stream_set_read_callback(stream, nullptr, nullptr);
        if (pulse().pa_stream_get_state(stream) == PA_STREAM_READY || pulse().pa_stream_get_state(stream) == PA_STREAM_CREATING)
            pulse().pa_stream_disconnect(stream);
        pulse().pa_stream_unref(stream);
        stream = nullptr;
    }

    // Holding the loop's lock.
    void dropAll()
    {
        // running is cleared first, so no pending callback reports or retries. told is cleared, so
        // the next start reports its source found even when the name is the same.
        running = false;
        if (retryEvent) {
            pulse().pa_threaded_mainloop_get_api(connection.mainloop)->time_free(retryEvent);
            retryEvent = nullptr;
        }
        dropStream();
        connection.dropContext();
        told.clear();
    }
};

PulseCapture::PulseCapture(QObject *parent)
    : QObject(parent)
    , loop_(std::make_unique<Loop>())
{
    loop_->owner = this;
}

PulseCapture::~PulseCapture()
{
    // stop() runs first, then stopLoop() waits for the loop's thread, so no callback can run on
    // loop_ once it is destroyed.
    stop();
    loop_->connection.stopLoop();
}

void PulseCapture::setClock(Clock clock)
{
    LoopLock lock(loop_->connection.mainloop);
    // A null clock puts the system clock back.
    loop_->clock = clock ? std::move(clock) : Clock(systemClockUs);
}

void PulseCapture::setBlockHandler(BlockHandler handler)
{
    LoopLock lock(loop_->connection.mainloop);
    loop_->handler = std::move(handler);
}

void PulseCapture::setRetryMs(int ms)
{
    LoopLock lock(loop_->connection.mainloop);
    loop_->retryMs = ms;
}

void PulseCapture::start(const QString &source)
{
    // stop() runs first, so starting again drops any earlier stream and context but keeps the
    // loop's thread.
    stop();
    if (!pulseLibrary()) {
        // Reported straight away on the caller's thread, with no queued call.
        emit sourceLost(audioSourceLostText(NoLibrary));
        return;
    }
    if (!loop_->connection.startLoop()) {
        emit sourceLost(audioSourceLostText(QStringLiteral("cannot start the sound thread")));
        return;
    }
    LoopLock lock(loop_->connection.mainloop);
    loop_->source = source.toUtf8();
    loop_->running = true;
    loop_->serverWasUp = false;
    // Called under the lock, as PulseConnection::connect requires when not on the loop's thread.
    loop_->connectContext();
}

void PulseCapture::stop()
{
    // With no loop there is nothing to stop. Once stopped, the loop's thread keeps running idle
    // until the capture is destroyed.
    if (!loop_->connection.mainloop)
        return;
    LoopLock lock(loop_->connection.mainloop);
    loop_->dropAll();
}

// The state of one request. answered makes sure that only one of listed or failed is sent, whether
// the list's end, a context failure or the timeout comes first.
struct PulseSourceList::Query
{
    PulseSourceList *owner = nullptr;
    PulseConnection connection;
    QList<AudioSource> sources;
    bool answered = false;

    void answer(const QString &failure)
    {
        if (answered)
            return;
        answered = true;
        QPointer<PulseSourceList> to(owner);
        // The list is copied so the queued lambda keeps its own snapshot.
        const QList<AudioSource> found = sources;
        QMetaObject::invokeMethod(
            owner,
            [to, found, failure] {
                if (!to)
                    return;
                if (failure.isEmpty())
                    emit to->listed(found);
                else
                    emit to->failed(failure);
            },
            Qt::QueuedConnection);
    }

    static void contextChanged(pa_context *context, void *user)
    {
        auto *query = static_cast<Query *>(user);
        switch (pulse().pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            // The operation handle is not needed, so it is released at once; sourceListed still
            // receives the entries.
            if (pa_operation *operation = pulse().pa_context_get_source_info_list(context, &Query::sourceListed, query))
                pulse().pa_operation_unref(operation);
            else
                query->answer(errorText(context));
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            query->answer(QStringLiteral("no sound server (%1)").arg(errorText(context)));
            break;
        default:
            break;
        }
    }

    static void sourceListed(pa_context *, const pa_source_info *info, int eol, void *user)
    {
        auto *query = static_cast<Query *>(user);
        // A nonzero eol ends the list, and an empty failure text makes answer() send listed.
        if (eol) {
            query->answer(QString());
            return;
        }
        AudioSource source;
        source.name = QString::fromUtf8(info->name);
        // The description falls back to the name when the server gives none.
        source.description = QString::fromUtf8(info->description ? info->description : info->name);
        // True when the source is the monitor of a sink.
        source.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        query->sources << source;
    }
};

PulseSourceList::PulseSourceList(QObject *parent)
    : QObject(parent)
{
}

PulseSourceList::~PulseSourceList()
{
    // Stopping the loop waits for its thread, so no callback touches the query after this.
    if (query_)
        query_->connection.stopLoop();
}

void PulseSourceList::request(int timeoutMs)
{
    // The earlier query's loop is stopped before its Query is replaced, so its callbacks cannot
    // reach freed memory.
    if (query_)
        query_->connection.stopLoop();
    query_ = std::make_unique<Query>();
    query_->owner = this;
    Query *query = query_.get();
    // Without the library or a loop, the failure is sent at once on this thread, and no timeout is
    // set.
    if (!pulseLibrary()) {
        emit failed(NoLibrary);
        return;
    }
    if (!query->connection.startLoop()) {
        emit failed(QStringLiteral("cannot start the sound thread"));
        return;
    }
    {
        LoopLock lock(query->connection.mainloop);
        QString reason;
        if (!query->connection.connect(&Query::contextChanged, query, &reason))
            query->answer(QStringLiteral("no sound server (%1)").arg(reason));
    }
    QTimer::singleShot(timeoutMs, this, [this, query] {
        // A newer request() has replaced and freed this query, so this timer must not touch it. If
        // the list already came, answered turns the call below into nothing.
        if (query_.get() != query)
            return;
        LoopLock lock(query->connection.mainloop);
        query->answer(QStringLiteral("no answer from the sound server"));
    });
}
