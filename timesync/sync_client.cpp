#include "sync_client.h"

#include "host_services.h"
#include "sync_log.h"

SyncClient::SyncClient(QObject *parent)
    : QObject(parent)
{
}

SyncClient::~SyncClient() = default;

void SyncClient::start(const QString &server, SyncTrigger trigger)
{
    startOver(server, trigger);
    beginExchange();
}

void SyncClient::closeConnection()
{
    ++exchange_;
    dropExchange();
}

void SyncClient::startOver(const QString &server, SyncTrigger trigger)
{
    closeConnection();
    server_ = server;
    trigger_ = trigger;
    emit logCleared();
    log(QStringLiteral("target: ") + server);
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

void SyncClient::setClock(const ClockStep &step)
{
    const int exchange = exchange_;
    settling_ = exchange;
    StepLimit::confirm(
        trigger_, server_, step.offsetNs, step.serverUtc, this,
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

void SyncClient::changeClock(const ClockStep &step)
{
    log(QStringLiteral("      calling SetSystemTime"));
    const int exchange = exchange_;
    host().changeClock(
        step.change, this, [this, exchange, note = step.notSetNote](const ClockChangeResult &result) {
            if (exchange != exchange_)
                return; // a newer exchange owns the log now
            if (result.set) {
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

void SyncClient::settle(const QString &line)
{
    settling_ = -1;
    log(line);
}
