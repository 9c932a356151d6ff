#include "sync_client.h"

#include "host_services.h"
#include "sync_log.h"
#include "time_protocol.h"
#include "wall_clock.h"

SyncClient::SyncClient(QObject *parent)
    : QObject(parent)
{
}

SyncClient::~SyncClient() = default;

namespace {

// The UTC calendar time of a count of nanoseconds since 1970, to the millisecond.
SystemTime systemTimeAt(std::int64_t unixNs)
{
    constexpr std::int64_t NsPerSecond = 1'000'000'000;
    std::int64_t seconds = unixNs / NsPerSecond;
    std::int64_t rest = unixNs % NsPerSecond;
    if (rest < 0) {
        --seconds;
        rest += NsPerSecond;
    }
    SystemTime utc = TimeProtocol::systemTimeFromSeconds(seconds + 2'208'988'800);
    utc.wMilliseconds = static_cast<std::uint16_t>(rest / 1'000'000);
    return utc;
}

} // namespace

SyncClient::Moment SyncClient::Moment::now()
{
    const WallClock &clock = wallClock();
    const std::int64_t monotonic = clock.monotonicNs();
    return {monotonic, clock.nowNs() - monotonic};
}

void SyncClient::start(const QString &server, SyncTrigger trigger, std::optional<quint16> port)
{
    startOver(server, trigger, port);
    beginExchange();
}

void SyncClient::closeConnection()
{
    ++exchange_;
    port_.reset();
    closeQuestion();
    dropExchange();
}

void SyncClient::closeQuestion()
{
    delete question_.data();
}

void SyncClient::startOver(const QString &server, SyncTrigger trigger, std::optional<quint16> port)
{
    closeConnection();
    server_ = server;
    trigger_ = trigger;
    port_ = port;
    emit logCleared();
    // The server as the operator named it, with the port when one was named.
    QString target = server;
    if (port)
        target = (server.contains(QLatin1Char(':')) ? QLatin1Char('[') + server + QLatin1Char(']') : server)
            + QLatin1Char(':') + QString::number(*port);
    log(QStringLiteral("target: ") + target);
    log(QStringLiteral("opening connection"));
}

void SyncClient::log(const QString &line)
{
    emit lineLogged(line);
}

void SyncClient::logReason(const QString &line)
{
    log(line);
    emit reasonLogged(line);
}

void SyncClient::agree()
{
    log(syncLog::AgreesLine);
    emit successLogged();
}

void SyncClient::setClock(const ClockStep &step)
{
    const int exchange = exchange_;
    settling_ = exchange;
    // The question's box closes with its owner, when the exchange is dropped.
    closeQuestion();
    question_ = new QObject(this);
    const QDateTime serverUtc
        = QDateTime::fromMSecsSinceEpoch((wallClock().nowNs() + step.offsetNs) / 1'000'000, Qt::UTC);
    StepLimit::confirm(
        trigger_, server_, step.offsetNs, serverUtc, question_,
        [this, exchange](const QString &line) {
            if (exchange == exchange_)
                log(line);
        },
        [this, exchange, step](bool go) {
            if (exchange != exchange_)
                return;
            if (go)
                changeClock(step);
            else
                settle(StepLimit::RefusedLine);
        },
        [this, exchange](const QString &line) {
            if (exchange == exchange_)
                logReason(line);
        });
}

// Just before the step is made, the measurement must still hold: the clock may have been changed
// while the operator or the setter kept it waiting (by another step, a time service, a person).
void SyncClient::changeClock(const ClockStep &step)
{
    // The question has been answered; its owner goes once the answer has been delivered.
    if (question_)
        question_->deleteLater();
    question_ = nullptr;
    const Moment now = Moment::now();
    const std::int64_t moved = now.distanceNs - step.measured.distanceNs;
    if (moved > ClockChangedAfterNs || moved < -ClockChangedAfterNs) {
        logReason(ClockChangedLine);
        settle(StepLimit::RefusedLine);
        return;
    }
    // A time to set is the server's as it stands now: the time of the measurement, as the clock
    // that never jumps has counted on since, plus the offset.
    ClockChange change = step.setsTimeOfDay
        ? ClockChange::setTo(systemTimeAt(now.monotonicNs + step.measured.distanceNs + step.offsetNs))
        : ClockChange::stepBy(step.offsetNs);
    change.unattended = trigger_ == SyncTrigger::Automatic;
    change.lateAnswer = [this](const ClockChangeResult &result) { lateAnswer(result); };
    log(QStringLiteral("      calling SetSystemTime"));
    const int exchange = exchange_;
    host().changeClock(change, this,
        [this, exchange, note = step.notSetNote, bound = step.errorBoundNs, precise = !step.setsTimeOfDay](
            const ClockChangeResult &result) {
            if (exchange != exchange_)
                return; // a newer exchange owns the log now
            if (result.set) {
                emit clockSet(bound, precise);
                settle(syncLog::SuccessLine);
                emit successLogged();
                return;
            }
            logReason(syncLog::NotSetPrefix + result.reason);
            if (!note.isEmpty())
                log(note);
            settle(QStringLiteral("SetSystemTime failed. ") + syncLog::NotSynchronized);
        });
}

// Told whatever exchange owns the log now: the clock did change, or the change is finally off.
void SyncClient::lateAnswer(const ClockChangeResult &result)
{
    if (!result.set) {
        log(QStringLiteral("   the late clock change was not made after all: ") + result.reason);
        return;
    }
    log(syncLog::LateSuccessLine);
    emit clockChangedLate();
}

void SyncClient::settle(const QString &line)
{
    settling_ = -1;
    log(line);
}
