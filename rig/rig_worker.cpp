#include "rig_worker.h"

#include "hamlib_library.h"
#include "rig_models.h"

#include <cmath>

namespace {

rmode_t hamlibMode(RigMode mode)
{
    switch (mode) {
    case RigMode::Cw:
        return RIG_MODE_CW;
    case RigMode::Usb:
        return RIG_MODE_USB;
    case RigMode::Lsb:
        return RIG_MODE_LSB;
    }
    return RIG_MODE_CW;
}

bool setConf(const HamlibLibrary &hamlib, RIG *rig, const char *name, const QByteArray &value)
{
    const token_t token = hamlib.rig_token_lookup(rig, name);
    return token != RIG_CONF_END && hamlib.rig_set_conf(rig, token, value.constData()) == RIG_OK;
}

} // namespace

RigWorker::~RigWorker()
{
    close();
}

void RigWorker::run(const RigRequest &request)
{
    RigOutcome outcome;
    switch (request.kind) {
    case RigRequest::Kind::Configure:
        close();
        settings_ = request.settings;
        outcome.ok = true;
        break;
    case RigRequest::Kind::Tune:
        outcome = tune(request.frequencyHz, request.mode, request.passbandHz);
        break;
    case RigRequest::Kind::Read:
        outcome = readBack();
        break;
    case RigRequest::Kind::Restore:
        outcome = restore();
        break;
    }
    outcome.kind = request.kind;
    emit finished(outcome);
}

bool RigWorker::open(RigOutcome &outcome)
{
    if (rig_)
        return true;
    outcome.problem = {RigFailure::Off, rigPlace(settings_)};
    if (!settings_.enabled || checkRigSettings(settings_) != RigSettingsProblem::None)
        return false;
    hamlib_ = hamlib();
    if (!hamlib_)
        return false;
    rig_ = hamlib_->rig_init(static_cast<rig_model_t>(settings_.model));
    if (!rig_)
        return false;
    const RigModel *model = findRigModel(settings_.model);
    if (model && model->port != RigPortKind::None)
        setConf(*hamlib_, rig_, "rig_pathname", settings_.port.trimmed().toLocal8Bit());
    if (model && model->port == RigPortKind::Serial)
        setConf(*hamlib_, rig_, "serial_speed", QByteArray::number(settings_.speed));
    // Hamlib's own retries would multiply the wait for a rig that is not there; the next band choice
    // is the retry.
    setConf(*hamlib_, rig_, "timeout", QByteArray::number(timeoutMs_));
    setConf(*hamlib_, rig_, "retry", "0");
    // What is read back must come from the rig, not from Hamlib's memory of what it was sent.
    hamlib_->rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_ALL, 0);
    const int opened = hamlib_->rig_open(rig_);
    if (opened != RIG_OK) {
        hamlib_->rig_cleanup(rig_);
        rig_ = nullptr;
        outcome.problem.kind = RigFailure::NotAnswering;
        return false;
    }
    return true;
}

void RigWorker::close()
{
    if (!rig_)
        return;
    hamlib_->rig_close(rig_);
    hamlib_->rig_cleanup(rig_);
    rig_ = nullptr;
}

bool RigWorker::failed(RigOutcome &outcome, int code)
{
    const int error = code < 0 ? -code : code;
    const bool refused = error == RIG_EINVAL || error == RIG_ENIMPL || error == RIG_ERJCTED
        || error == RIG_ENAVAIL || error == RIG_EDOM || error == RIG_EARG;
    outcome.ok = false;
    outcome.problem = {refused ? RigFailure::Refused : RigFailure::NotAnswering, rigPlace(settings_)};
    // After a failure nothing is known about the connection: the next request opens it afresh.
    close();
    return false;
}

bool RigWorker::read(RigReading &reading, RigOutcome &outcome, bool withPtt)
{
    freq_t frequency = 0;
    int code = hamlib_->rig_get_freq(rig_, RIG_VFO_CURR, &frequency);
    if (code != RIG_OK)
        return failed(outcome, code);
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    code = hamlib_->rig_get_mode(rig_, RIG_VFO_CURR, &mode, &width);
    if (code != RIG_OK)
        return failed(outcome, code);
    reading.frequencyHz = std::llround(frequency);
    reading.mode = QString::fromLatin1(hamlib_->rig_strrmode(mode));
    if (withPtt) {
        ptt_t ptt = RIG_PTT_OFF;
        code = hamlib_->rig_get_ptt(rig_, RIG_VFO_CURR, &ptt);
        if (code == RIG_OK)
            reading.transmitting = ptt != RIG_PTT_OFF;
        else if (!RIG_IS_SOFT_ERRCODE(-code))
            return failed(outcome, code);
    }
    return true;
}

RigOutcome RigWorker::tune(qint64 frequencyHz, RigMode mode, int passbandHz)
{
    RigOutcome outcome;
    if (!open(outcome))
        return outcome;
    if (!before_) {
        freq_t frequency = 0;
        rmode_t oldMode = RIG_MODE_NONE;
        pbwidth_t width = RIG_PASSBAND_NOCHANGE;
        int code = hamlib_->rig_get_freq(rig_, RIG_VFO_CURR, &frequency);
        if (code == RIG_OK)
            code = hamlib_->rig_get_mode(rig_, RIG_VFO_CURR, &oldMode, &width);
        if (code != RIG_OK) {
            failed(outcome, code);
            return outcome;
        }
        before_ = Before {frequency, oldMode, width};
    }
    // The mode first: some rigs move the frequency by the CW offset when the mode changes. The filter
    // width stays as the operator set it unless one is asked for (while listening to the beacons).
    int code = hamlib_->rig_set_mode(rig_, RIG_VFO_CURR, hamlibMode(mode),
        passbandHz > 0 ? static_cast<pbwidth_t>(passbandHz) : RIG_PASSBAND_NOCHANGE);
    if (code != RIG_OK) {
        failed(outcome, code);
        return outcome;
    }
    code = hamlib_->rig_set_freq(rig_, RIG_VFO_CURR, static_cast<freq_t>(frequencyHz));
    if (code != RIG_OK) {
        failed(outcome, code);
        return outcome;
    }
    if (!read(outcome.reading, outcome, false))
        return outcome;
    if (outcome.reading.frequencyHz != frequencyHz) {
        outcome.problem
            = {RigFailure::WrongFrequency, rigPlace(settings_), frequencyHz, outcome.reading.frequencyHz};
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

RigOutcome RigWorker::readBack()
{
    RigOutcome outcome;
    if (open(outcome))
        outcome.ok = read(outcome.reading, outcome, true);
    return outcome;
}

RigOutcome RigWorker::restore()
{
    RigOutcome outcome;
    if (!before_) {
        close();
        outcome.ok = true;
        return outcome;
    }
    if (!open(outcome))
        return outcome;
    int code = hamlib_->rig_set_mode(rig_, RIG_VFO_CURR, before_->mode, before_->width);
    if (code == RIG_OK)
        code = hamlib_->rig_set_freq(rig_, RIG_VFO_CURR, before_->frequency);
    if (code != RIG_OK) {
        failed(outcome, code);
        return outcome;
    }
    if (!read(outcome.reading, outcome, false))
        return outcome;
    before_.reset();
    close();
    outcome.ok = true;
    return outcome;
}
