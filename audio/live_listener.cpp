#include "live_listener.h"

#include "kissfft_library.h"

#include <QPointer>

#include <utility>

LiveListener::LiveListener(QObject *parent)
    : QObject(parent)
    , capture_(new PulseCapture(this))
{
    qRegisterMetaType<SlotHearing>();
    capture_->setBlockHandler([this](const AudioBlock &block) { take(block); });
    connect(capture_, &PulseCapture::sourceFound, this, &LiveListener::sourceFound);
    connect(capture_, &PulseCapture::sourceLost, this, &LiveListener::sourceLost);
}

LiveListener::~LiveListener()
{
    // The capture's thread calls take(): it must be stopped before the members it uses go.
    capture_->stop();
}

void LiveListener::start(const QString &source, const BeaconListener::Settings &settings)
{
    // Without KissFFT no slot could be measured: the operator hears why instead of silence.
    if (!kissFftLibrary()) {
        emit sourceLost(kissFftMissing());
        return;
    }
    setSettings(settings);
    listening_ = true;
    capture_->start(source);
}

void LiveListener::stop()
{
    listening_ = false;
    capture_->stop();
    // The capture has stopped, so take() is not running: the listener is free to go.
    listener_.reset();
}

void LiveListener::setSettings(const BeaconListener::Settings &settings)
{
    const std::lock_guard lock(mutex_);
    if (settings.band == settings_.band && settings.pitchHz == settings_.pitchHz && settings.reverse == settings_.reverse)
        return;
    settings_ = settings;
    changed_ = true;
}

BeaconListener::Settings LiveListener::settings() const
{
    const std::lock_guard lock(mutex_);
    return settings_;
}

void LiveListener::take(const AudioBlock &block)
{
    // Only the settings are shared with the window's thread; a slot is measured without holding them.
    BeaconListener::Settings settings;
    bool changed = false;
    {
        const std::lock_guard lock(mutex_);
        settings = settings_;
        changed = std::exchange(changed_, false);
    }
    if (changed || !listener_)
        listener_ = std::make_unique<BeaconListener>(settings);
    const std::vector<SlotHearing> heard = listener_->push(block);
    if (heard.empty())
        return;
    QPointer<LiveListener> to(this);
    QMetaObject::invokeMethod(
        this,
        [to, heard] {
            if (!to)
                return;
            for (const SlotHearing &slot : heard)
                emit to->slotHeard(slot);
        },
        Qt::QueuedConnection);
}
