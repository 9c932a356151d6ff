#include "time_sync_client.h"

#include "host_services.h"
#include "time_protocol.h"
#include "wall_clock.h"
#include "winsock.h"

#include <QTimer>

#include <cstdint>

namespace {

QDateTime systemTimeToDateTime(const SystemTime &utc)
{
    return QDateTime(
        QDate(utc.wYear, utc.wMonth, utc.wDay), QTime(utc.wHour, utc.wMinute, utc.wSecond), Qt::UTC);
}

} // namespace

TimeSyncClient::TimeSyncClient(QObject *parent)
    : QObject(parent)
    , Winsock1(new Winsock(this))
    , dataLineGate_(new QTimer(this))
    , serverPort_(TimeProtocol::Port)
{
    dataLineGate_->setSingleShot(true);
    dataLineGate_->setInterval(DataLineIntervalMs);
    connect(dataLineGate_, &QTimer::timeout, this, &TimeSyncClient::logArrivals);
    connect(Winsock1, &Winsock::connected, this, &TimeSyncClient::Winsock1_Connect);
    connect(Winsock1, &Winsock::dataArrival, this, &TimeSyncClient::Winsock1_DataArrival);
    connect(Winsock1, &Winsock::closed, this, &TimeSyncClient::Winsock1_Close);
    connect(Winsock1, &Winsock::error, this, &TimeSyncClient::Winsock1_Error);
}

TimeSyncClient::~TimeSyncClient() = default;

void TimeSyncClient::start(const QString &server)
{
    ++exchange_;
    emit logCleared();
    log(QStringLiteral("target: ") + server);
    log(QStringLiteral("opening connection"));
    ServerReply.clear();
    dataLineGate_->stop();
    dataLines_ = 0;
    unloggedBytes_ = 0;
    // An exchange still open is dropped without a word; its later events never arrive.
    if (Winsock1->State() != Winsock::sckClosed)
        Winsock1->Close();
    Winsock1->setRemoteHost(server);
    Winsock1->setRemotePort(serverPort_);
    Winsock1->Connect();
}

void TimeSyncClient::closeConnection()
{
    ++exchange_;
    Winsock1->Close();
    dataLineGate_->stop();
    unloggedBytes_ = 0;
}

void TimeSyncClient::Winsock1_Connect()
{
    log(QStringLiteral("   winsock connection made"));
}

void TimeSyncClient::Winsock1_DataArrival(int bytesTotal)
{
    const QByteArray data = Winsock1->GetData();
    ServerReply.append(data.left(std::max<qsizetype>(0, KeptReplyBytes - ServerReply.size())));
    unloggedBytes_ += bytesTotal;
    if (!dataLineGate_->isActive())
        logArrivals();
}

void TimeSyncClient::logArrivals()
{
    if (unloggedBytes_ == 0)
        return;
    log(QStringLiteral("      data received: ") + QStringLiteral("    (") + QString::number(unloggedBytes_)
        + QStringLiteral(" bytes)"));
    unloggedBytes_ = 0;
    if (++dataLines_ >= DataLinesInFull)
        dataLineGate_->start();
}

// What arrived and is not logged yet comes before the exchange's closing lines.
void TimeSyncClient::endArrivals()
{
    logArrivals();
    dataLineGate_->stop();
}

void TimeSyncClient::Winsock1_Close()
{
    endArrivals();
    log(QStringLiteral("   closing connection"));
    Winsock1->Close();
    log(QStringLiteral("   sockets closed"));
    SetClock(ServerReply);
}

void TimeSyncClient::Winsock1_Error(int number, const QString &description)
{
    endArrivals();
    log(QStringLiteral("   error received: ") + description);
    log(QStringLiteral("   error received: ") + QString::number(number));
    if (static_cast<std::int16_t>(number) > 0) {
        if (Winsock1->State() != Winsock::sckClosed)
            Winsock1->Close();
        log(QStringLiteral("sockets closed"));
    }
    // Several public hosts no longer answer the Time protocol; NTP reaches them all.
    if (number == Winsock::wsaConnectionRefused || number == Winsock::wsaTimedOut)
        log(QStringLiteral("hint: this server may not offer the Time protocol; try \"Precise (NTP)\""));
}

void TimeSyncClient::log(const QString &line)
{
    emit lineLogged(line);
}

void TimeSyncClient::SetClock(QByteArray reply)
{
    // The reply is binary: exactly four bytes, taken as they came.
    const std::optional<SystemTime> utc = TimeProtocol::systemTimeFromReply(reply);
    if (!utc) {
        log(QStringLiteral("Time passed not valid. Clock not synchronised"));
        return;
    }
    log(QStringLiteral("      calling SetSystemTime"));
    // What the server says against what the PC clock said when the reply was complete: shown when
    // the clock is not set, so the operator can tell whether it is right anyway.
    const qint64 offsetSecs = wallClock().now().secsTo(systemTimeToDateTime(*utc));
    // An answer that arrives after the exchange was dropped or started over belongs to no log.
    const int exchange = exchange_;
    host().changeClock(
        ClockChange::setTo(*utc), this, [this, offsetSecs, exchange](const ClockChangeResult &result) {
            if (exchange != exchange_)
                return;
            if (result.set) {
                log(QStringLiteral("clock synchronized successfully."));
                emit successLogged();
                return;
            }
            log(QStringLiteral("      clock not set: ") + result.reason);
            log(QStringLiteral("      the PC clock differs from the server by %1 s (whole seconds)")
                    .arg(offsetSecs > 0 ? QStringLiteral("+%1").arg(offsetSecs)
                                        : QString::number(offsetSecs)));
            log(QStringLiteral("SetSystemTime failed. Clock not synchronized"));
        });
}
