#include "settings_writer.h"

#include "user_settings.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>

namespace settingsWriter {

namespace {

// Long enough to take in every write of one exchange, short enough that nothing waits for it.
constexpr int BatchMs = 250;

class Writer : public QObject
{
public:
    Writer()
    {
        thread_.setObjectName(QStringLiteral("settings writer"));
        moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(this, [this] {
            batch_ = new QTimer(this);
            batch_->setSingleShot(true);
            batch_->setInterval(BatchMs);
            connect(batch_, &QTimer::timeout, this, &Writer::apply);
        });
    }

    ~Writer() override { stop(); }

    // At the program's end (with the application, or before it where none ends): the thread stops
    // after its timer, and what is still pending is written from here.
    void stop()
    {
        if (!thread_.isRunning())
            return;
        QMetaObject::invokeMethod(this, [this] {
            delete batch_;
            batch_ = nullptr;
            thread_.quit();
        });
        thread_.wait();
        apply();
    }

    void write(const QList<Change> &changes)
    {
        {
            const QMutexLocker locked(&mutex_);
            pending_ += changes;
        }
        if (!thread_.isRunning())
            return apply(); // the program is ending
        QMetaObject::invokeMethod(this, [this] {
            if (!batch_->isActive())
                batch_->start();
        });
    }

    QVariant value(const QString &key, const QVariant &fallback)
    {
        const QMutexLocker locked(&mutex_);
        for (auto change = pending_.crbegin(); change != pending_.crend(); ++change) {
            if (change->first == key)
                return change->second.isValid() ? change->second : fallback;
        }
        return userSettings().value(key, fallback);
    }

    void flush()
    {
        if (!thread_.isRunning() || QThread::currentThread() == &thread_)
            return apply();
        QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::BlockingQueuedConnection);
    }

private:
    // The changes go into the settings under the lock, so a reader finds each either pending or
    // in the settings; the file is written after, outside it.
    void apply()
    {
        if (batch_ && QThread::currentThread() == &thread_)
            batch_->stop();
        QSettings settings = userSettings();
        {
            const QMutexLocker locked(&mutex_);
            if (pending_.isEmpty())
                return;
            for (const Change &change : std::as_const(pending_)) {
                if (change.second.isValid())
                    settings.setValue(change.first, change.second);
                else
                    settings.remove(change.first);
            }
            pending_.clear();
        }
        settings.sync();
    }

    QThread thread_;
    QTimer *batch_ = nullptr;
    QMutex mutex_;
    QList<Change> pending_;
};

Writer &writer()
{
    static Writer instance;
    static const bool stopsWithTheApplication = [] {
        qAddPostRoutine([] { writer().stop(); });
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication)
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
