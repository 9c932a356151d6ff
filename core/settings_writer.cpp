#include "settings_writer.h"

#include "user_settings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace settingsWriter {

namespace {

// Long enough to take in every write of one exchange, short enough that nothing waits for it.
constexpr auto Batch = std::chrono::milliseconds(250);

// A plain thread with no event loop of its own, so that it stops as surely at the program's very
// end as in the middle of it.
class Writer
{
public:
    Writer()
        : thread_([this] { run(); })
    {
    }

    ~Writer()
    {
        {
            const std::lock_guard locked(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void write(const QList<Change> &changes)
    {
        {
            const std::lock_guard locked(mutex_);
            pending_ += changes;
            ++written_;
        }
        wake_.notify_all();
    }

    QVariant value(const QString &key, const QVariant &fallback)
    {
        const std::lock_guard locked(mutex_);
        for (auto change = pending_.crbegin(); change != pending_.crend(); ++change) {
            if (change->first == key)
                return change->second.isValid() ? change->second : fallback;
        }
        return userSettings().value(key, fallback);
    }

    void flush()
    {
        std::unique_lock locked(mutex_);
        const quint64 wanted = written_;
        if (onDisk_ >= wanted)
            return;
        flushWanted_ = true;
        wake_.notify_all();
        done_.wait(locked, [this, wanted] { return onDisk_ >= wanted; });
    }

private:
    void run()
    {
        std::unique_lock locked(mutex_);
        for (;;) {
            wake_.wait(locked, [this] { return stopping_ || onDisk_ < written_; });
            // A batch gathers for a moment, unless somebody waits for it or the program ends.
            wake_.wait_for(locked, Batch, [this] { return stopping_ || flushWanted_; });
            apply(locked);
            if (stopping_ && onDisk_ == written_)
                return;
        }
    }

    // The changes go into the settings under the lock, so a reader finds each either pending or
    // in the settings; the file is written after, outside it.
    void apply(std::unique_lock<std::mutex> &locked)
    {
        const QList<Change> changes = std::exchange(pending_, {});
        const quint64 upTo = written_;
        flushWanted_ = false;
        {
            QSettings settings = userSettings();
            for (const Change &change : changes) {
                if (change.second.isValid())
                    settings.setValue(change.first, change.second);
                else
                    settings.remove(change.first);
            }
            locked.unlock();
            settings.sync();
        }
        locked.lock();
        onDisk_ = upTo;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    QList<Change> pending_;
    quint64 written_ = 0; // writes asked for
    quint64 onDisk_ = 0; // writes on disk
    bool flushWanted_ = false;
    bool stopping_ = false;
    // The settings are opened once before the thread starts, so that Qt's own record of settings
    // files is made before the writer and outlives it: the writer writes what is still pending
    // when the program ends.
    [[maybe_unused]] const bool settingsOpened_ = !userSettings().fileName().isEmpty();
    std::thread thread_; // last: it starts once everything above is ready
};

Writer &writer()
{
    static Writer instance;
    return instance;
}

} // namespace

void write(const QList<Change> &changes)
{
    if (!changes.isEmpty())
        writer().write(changes);
}

QVariant value(const QString &key, const QVariant &fallback)
{
    return writer().value(key, fallback);
}

void flush()
{
    writer().flush();
}

} // namespace settingsWriter
