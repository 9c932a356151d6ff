#pragma once

#include "ntp_packet.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QUdpSocket>
#include <QtEndian>

#include <functional>

// A stand-in NTP server on 127.0.0.1 that answers each request as the test scripts it: any number of
// datagrams, good, forged or junk, built from the request it answers.
class ScriptedNtpServer : public QObject
{
public:
    using Answer = std::function<QList<QByteArray>(const QByteArray &request)>;

    // One answer per request in the order they come; the last serves any further ones.
    explicit ScriptedNtpServer(QList<Answer> answers)
        : answers_(std::move(answers))
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram request = socket_.receiveDatagram();
                const Answer &answer = answers_.at(std::min<qsizetype>(requests_, answers_.size() - 1));
                ++requests_;
                for (const QByteArray &datagram : answer(request.data()))
                    socket_.writeDatagram(datagram, request.senderAddress(), request.senderPort());
            }
        });
    }

    [[nodiscard]] quint16 port() const { return socket_.localPort(); }
    [[nodiscard]] int requests() const { return requests_; }

    // What a server sends back: version 4, the request's transmit time as origin, the given receive
    // and transmit times; leap, mode, stratum and reference id as given.
    struct Reply
    {
        qint64 receiveNs = 0;
        qint64 transmitNs = 0;
        int stratum = 2;
        QByteArray referenceId = QByteArray::fromHex("C0000201");
        int leap = 0;
        int mode = 4;
        quint64 originChange = 0; // xor'ed into the origin: nonzero forges it
        int version = 4;
        quint32 rootDispersion = 0x0000'0148; // 16.16 seconds: 5 ms
        qint64 referenceAgeNs = 16'000'000'000; // before the receive time; zero sends no reference time
        quint32 rootDelay = 0; // 16.16 seconds
    };
    static QByteArray reply(const QByteArray &request, const Reply &r)
    {
        QByteArray bytes(NtpPacket::Length, '\0');
        bytes[0] = static_cast<char>(r.leap << 6 | r.version << 3 | r.mode);
        bytes[1] = static_cast<char>(r.stratum);
        qToBigEndian<quint32>(r.rootDelay, bytes.data() + 4);
        qToBigEndian<quint32>(r.rootDispersion, bytes.data() + 8);
        bytes.replace(12, 4, r.referenceId.leftJustified(4, '\0', true));
        if (r.referenceAgeNs != 0)
            qToBigEndian<quint64>(
                NtpPacket::timestampFromUnixNs(r.receiveNs - r.referenceAgeNs), bytes.data() + 16);
        const quint64 origin
            = request.size() >= NtpPacket::Length ? qFromBigEndian<quint64>(request.constData() + 40) : 0;
        qToBigEndian<quint64>(origin ^ r.originChange, bytes.data() + 24);
        qToBigEndian<quint64>(NtpPacket::timestampFromUnixNs(r.receiveNs), bytes.data() + 32);
        qToBigEndian<quint64>(NtpPacket::timestampFromUnixNs(r.transmitNs), bytes.data() + 40);
        return bytes;
    }

private:
    QUdpSocket socket_;
    QList<Answer> answers_;
    int requests_ = 0;
};
