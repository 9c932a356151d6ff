// The beacon monitor following one beacon with the rig through rigctld (Hamlib's dummy rig on
// 127.0.0.1): how long after each ten-second slot starts the rig's frequency has been read back, as
// the monitor hears it. Beside it, in the same run and against the same rigctld, the least a program
// can do: a precise timer aimed at the middle of each slot that makes the same Hamlib calls (mode,
// frequency, then both read back) straight away, blocking.
// So that every slot is one the beacon sends in, the program's clock skips the 13 silent slots of
// each three-minute cycle; slot boundaries stay where the real clock has them.
// Run: rig_follow_benchmark <seconds>
// Prints "SAMPLES rig_follow <ms>..." and "SAMPLES rig_floor <ms>...".
#include "bench_support.h"
#include "rigctld_server.h"

#include "beacon_monitor_form.h"
#include "monitor_rig.h"
#include "recording_host_services.h"
#include "rig_control.h"
#include "rig_models.h"
#include "rig_settings.h"
#include "wall_clock.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <hamlib/rig.h>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 SlotNs = 10'000'000'000;

// Real time, moved on by 130 s (13 slots) after every five slots: beacon 0 (4U1UN) sends on band
// j in the j-th slot of every five.
class SkippingClock : public WallClock
{
public:
    [[nodiscard]] QDateTime now() const override
    {
        const qint64 ns = bench::realtimeNs();
        const qint64 skip = ns / SlotNs / 5 * 130'000;
        return QDateTime::fromMSecsSinceEpoch(ns / 1'000'000 + skip);
    }
};

void print(const char *key, const std::vector<double> &values)
{
    std::printf("SAMPLES %s", key);
    for (double v : values)
        std::printf(" %.3f", v);
    std::printf("\n");
}

// The same Hamlib calls as the program's tune, made at once from a precise timer at each slot's middle.
class BareHamlib : public QObject
{
public:
    explicit BareHamlib(const QString &address)
    {
        rig_ = rig_init(RIG_MODEL_NETRIGCTL);
        rig_set_conf(rig_, rig_token_lookup(rig_, "rig_pathname"), address.toLatin1().constData());
        rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_ALL, 0);
        open_ = rig_open(rig_) == RIG_OK;
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &BareHamlib::tick);
        arm();
    }
    ~BareHamlib() override
    {
        if (open_)
            rig_close(rig_);
        rig_cleanup(rig_);
    }
    std::vector<double> delays;

private:
    void arm()
    {
        const qint64 intoSlot = (bench::realtimeNs() + SlotNs / 2) % SlotNs;
        timer_.start(int((SlotNs - intoSlot) / 1'000'000));
    }
    void tick()
    {
        arm();
        if (!open_)
            return;
        const freq_t hz = (++count_ % 2) ? 7'030'000 : 7'040'000;
        freq_t read = 0;
        rmode_t mode = RIG_MODE_NONE;
        pbwidth_t width = 0;
        if (rig_set_mode(rig_, RIG_VFO_CURR, RIG_MODE_CW, RIG_PASSBAND_NOCHANGE) == RIG_OK
            && rig_set_freq(rig_, RIG_VFO_CURR, hz) == RIG_OK
            && rig_get_freq(rig_, RIG_VFO_CURR, &read) == RIG_OK
            && rig_get_mode(rig_, RIG_VFO_CURR, &mode, &width) == RIG_OK && read == hz)
            delays.push_back(double((bench::realtimeNs() + SlotNs / 2) % SlotNs) / 1e6);
    }

    RIG *rig_ = nullptr;
    bool open_ = false;
    int count_ = 0;
    QTimer timer_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    rig_set_debug(RIG_DEBUG_NONE);

    RigctldServer rigctld;
    if (!rigctld.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(rigctld.error()));
        return 1;
    }
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    saveRigSettings({true, NetworkRigModel, rigctld.address(), 9600});
    setHost(std::make_unique<RecordingHostServices>(folder.path()));
    setWallClock(std::make_unique<SkippingClock>());

    defineBeaconMonitor();
    auto *monitor = qobject_cast<BeaconMonitor *>(Forms::instance().Load(BeaconMonitor::Name));
    std::vector<double> follow;
    const qint64 startSlot = bench::realtimeNs() / SlotNs;
    QObject::connect(monitor->rig()->rig(), &RigControl::tuned, &app, [&](const RigReading &) {
        const qint64 now = bench::realtimeNs();
        // The tune that following starts with falls anywhere in its slot; the slots after it count.
        if (now / SlotNs > startSlot)
            follow.push_back(double(now % SlotNs) / 1e6);
    });
    QObject::connect(monitor->rig()->rig(), &RigControl::failed, &app,
        [](const RigProblem &) { std::fprintf(stderr, "the rig did not answer\n"); });
    monitor->rig()->follow(0);
    BareHamlib bare(rigctld.address());

    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    print("rig_follow", follow);
    print("rig_floor", bare.delays);
    Forms::instance().reset();
    return follow.empty() ? 1 : 0;
}
