#include "rig_control.h"

#include "rig_models.h"
#include "rig_worker.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// How long the destructor waits for the rig's thread before leaving it to finish on its own.
constexpr int LastWaitMs = 5000;

} // namespace

RigControl::RigControl(QObject *parent)
    : QObject(parent)
    , thread_(new QThread)
    , worker_(new RigWorker)
    , watchdog_(new QTimer(this))
{
    thread_->setObjectName(QStringLiteral("rig"));
    worker_->moveToThread(thread_);
    connect(worker_, &RigWorker::finished, this, &RigControl::finish);
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, &RigControl::giveUp);
    thread_->start();
    // Whatever the settings hold, they reach the rig's thread before any other request.
    configure(settings_);
}

RigControl::~RigControl()
{
    disconnect(worker_, nullptr, this, nullptr);
    RigWorker *worker = worker_;
    QThread *thread = thread_;
    // The worker closes the rig on its own thread, after whatever request it is in.
    QMetaObject::invokeMethod(worker, [worker, thread] {
        delete worker;
        thread->quit();
    });
    if (thread->wait(LastWaitMs))
        delete thread;
    // else: a rig call still hangs; the thread ends by itself once Hamlib gives up, and the program
    // does not wait for it.
}

void RigControl::configure(const RigSettings &settings)
{
    settings_ = settings;
    request({RigRequest::Kind::Configure, settings});
}

void RigControl::setTimeout(int ms)
{
    timeoutMs_ = ms;
    RigWorker *worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, ms] { worker->setTimeout(ms); });
}

void RigControl::tune(qint64 frequencyHz, RigMode mode, int passbandHz)
{
    RigRequest tune;
    tune.kind = RigRequest::Kind::Tune;
    tune.frequencyHz = frequencyHz;
    tune.mode = mode;
    tune.passbandHz = passbandHz;
    request(tune);
}

void RigControl::readBack()
{
    request({RigRequest::Kind::Read, {}});
}

void RigControl::restore()
{
    request({RigRequest::Kind::Restore, {}});
}

void RigControl::request(const RigRequest &request)
{
    // A tune still waiting is out of date once another tune or the restore is asked for.
    if (request.kind == RigRequest::Kind::Tune || request.kind == RigRequest::Kind::Restore)
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                           [](const RigRequest &r) { return r.kind == RigRequest::Kind::Tune; }),
            waiting_.end());
    waiting_.push_back(request);
    sendNext();
}

void RigControl::sendNext()
{
    if (inFlight_ || waiting_.empty())
        return;
    inFlight_ = waiting_.front();
    waiting_.pop_front();
    gaveUp_ = false;
    // Opening takes a few exchanges, each allowed the whole time-out.
    watchdog_->start(3 * timeoutMs_);
    RigWorker *worker = worker_;
    const RigRequest sent = *inFlight_;
    QMetaObject::invokeMethod(worker, [worker, sent] { worker->run(sent); });
}

void RigControl::finish(const RigOutcome &outcome)
{
    watchdog_->stop();
    inFlight_.reset();
    // A request already reported as not answering is not reported as failing twice; if the rig did
    // answer in the end, that is news.
    const bool reported = gaveUp_;
    gaveUp_ = false;
    if (!outcome.ok && outcome.kind != RigRequest::Kind::Configure) {
        if (!reported)
            emit failed(outcome.problem);
    } else if (outcome.kind == RigRequest::Kind::Tune) {
        emit tuned(outcome.reading);
    } else if (outcome.kind == RigRequest::Kind::Read) {
        emit readingTaken(outcome.reading);
    } else if (outcome.kind == RigRequest::Kind::Restore) {
        emit restored();
    }
    sendNext();
}

void RigControl::giveUp()
{
    // The thread stays busy until Hamlib returns; what waits behind it goes once it does.
    gaveUp_ = true;
    emit failed({RigFailure::NotAnswering, rigPlace(settings_)});
}
