#include "time_sync_client.h"

// Placeholder until the exchange lands.
TimeSyncClient::TimeSyncClient(QObject *parent)
    : QObject(parent)
{
}
TimeSyncClient::~TimeSyncClient() = default;
void TimeSyncClient::start(const QString &server)
{
    emit logCleared();
    log(QStringLiteral("target: ") + server);
    log(QStringLiteral("opening connection"));
}
void TimeSyncClient::closeConnection() {}
void TimeSyncClient::Winsock1_Connect() {}
void TimeSyncClient::Winsock1_DataArrival(int) {}
void TimeSyncClient::Winsock1_Close() {}
void TimeSyncClient::Winsock1_Error(int, const QString &) {}
void TimeSyncClient::log(const QString &line)
{
    emit lineLogged(line);
}
void TimeSyncClient::SetClock(QByteArray) {}
