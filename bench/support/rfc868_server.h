#pragma once

#include "bench_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace bench {

// A Time-protocol (RFC 868) server for the benchmarks: answers every connection with the current
// time in four bytes, `aheadSecs` on, and closes. Listen on 127.0.0.1 with
// listen(QHostAddress::LocalHost).
class Rfc868Server : public QTcpServer
{
public:
    explicit Rfc868Server(qint64 aheadSecs = 0)
    {
        connect(this, &QTcpServer::newConnection, this, [this, aheadSecs] {
            while (QTcpSocket *peer = nextPendingConnection()) {
                // Seconds from 1900 to 1970 added to the Unix time.
                const auto seconds
                    = static_cast<quint32>(realtimeNs() / 1'000'000'000 + 2'208'988'800LL + aheadSecs);
                char reply[4];
                qToBigEndian(seconds, reply);
                peer->write(reply, 4);
                peer->disconnectFromHost();
                connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
};

} // namespace bench
