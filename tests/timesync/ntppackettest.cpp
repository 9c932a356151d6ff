/*
 * Checks the NtpPacket helpers against hand-built 48-byte packets. It covers conversion between
 * Unix nanoseconds and 64-bit NTP timestamps across the era wrap, the bytes of a client request,
 * the offset, delay and error bound taken from good replies, and the Rejection kind, back-off flag
 * and message for bad ones. Replies are described by Fields, serialised by packet() and usually
 * seeded by an Exchange whose timestamps give known results. The reply tests pass checkReply the
 * same send time and 0.25 ms round trip that Exchange assumes, so the echoed origin matches unless
 * a row changes it on purpose.
 */
#include "ntp_packet.h"

#include <QDateTime>
#include <QTest>
#include <QtEndian>

using NtpPacket::Rejection;
using Kind = Rejection::Kind;

// Lets Rejection::Kind be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(NtpPacket::Rejection::Kind)

namespace {

// Nanoseconds per millisecond.
constexpr qint64 Ms = 1'000'000;

qint64 unixNs(const QDateTime &utc)
{
    // QDateTime carries milliseconds only, so the result is always whole milliseconds; Now2026 and
    // In2040 add their sub-millisecond nanoseconds afterwards.
    return utc.toMSecsSinceEpoch() * Ms;
}

// The fields of a reply that the checks look at; the rest of the 48 bytes stay zero.
struct Fields
{
    int leap = 0;
    // Version and mode share byte 0 with the two-bit leap indicator; the defaults give 0x24, a
    // version 4 server reply.
    int version = 4;
    int mode = 4;
    int stratum = 1;
    // Written into bytes 12 to 15, cut to four bytes or padded with zero bytes.
    QByteArray referenceId = "NIST";
    quint32 rootDelay = 0; // 16.16 seconds
    quint32 rootDispersion = 0; // 16.16 seconds
    // Raw 64-bit NTP timestamps: 32 bits of seconds, then 32 bits of fraction.
    quint64 reference = 0;
    quint64 origin = 0;
    quint64 receive = 0;
    quint64 transmit = 0;
};

// Lays the fields out big-endian at their NTP offsets; bytes 2 and 3 stay zero.
QByteArray packet(const Fields &f)
{
    QByteArray bytes(48, '\0');
    // For leap 1, version 4, mode 4 this gives 0x40 | 0x20 | 0x04 = 0x64.
    bytes[0] = static_cast<char>(f.leap << 6 | f.version << 3 | f.mode);
    bytes[1] = static_cast<char>(f.stratum);
    qToBigEndian<quint32>(f.rootDelay, bytes.data() + 4);
    qToBigEndian<quint32>(f.rootDispersion, bytes.data() + 8);
    bytes.replace(12, 4, f.referenceId.leftJustified(4, '\0', true));
    qToBigEndian<quint64>(f.reference, bytes.data() + 16);
    qToBigEndian<quint64>(f.origin, bytes.data() + 24);
    qToBigEndian<quint64>(f.receive, bytes.data() + 32);
    qToBigEndian<quint64>(f.transmit, bytes.data() + 40);
    return bytes;
}

// One exchange seen from both ends: the client sends at t1 by its clock, the server, 372.1 ms
// ahead, receives after 0.1 ms and answers 0.05 ms later, and the answer takes 0.1 ms back. So the
// offset is +372.1 ms and the delay 0.2 ms, to the nanosecond.
struct Exchange
{
    // t4 is 0.25 ms after t1, the whole round trip.
    explicit Exchange(qint64 t1Ns)
        : t1(t1Ns)
        , t4(t1Ns + 250'000)
        , sent(NtpPacket::timestampFromUnixNs(t1Ns))
    {
        // The server echoes the client's transmit time as origin; checkReply must get the same
        // value as sent to accept the reply.
        fields.origin = sent;
        // Offset ((T2−T1)+(T3−T4))/2 = (372.2 + 372.0)/2 = 372.1 ms; delay (T4−T1)−(T3−T2) = 0.25
        // − 0.05 = 0.2 ms.
        fields.receive = NtpPacket::timestampFromUnixNs(t1Ns + 100'000 + 372'100'000);
        fields.transmit = NtpPacket::timestampFromUnixNs(t1Ns + 150'000 + 372'100'000);
        // Last set from its source 16 s before, 10 ms from it.
        fields.reference = NtpPacket::timestampFromUnixNs(t1Ns + 372'100'000 - 16'000'000'000);
        // 656/65536 s, which is 10,009,765 ns once truncated, hence the odd TenMs below.
        fields.rootDelay = 0x0000'0290; // 10 ms
        // 328/65536 s, about 5,004,882 ns, the dispersion term of the error bound.
        fields.rootDispersion = 0x0000'0148; // 5 ms
    }

    qint64 t1;
    qint64 t4;
    quint64 sent;
    Fields fields;
};

// The extra 789 ns gives the timestamp fraction detail below a millisecond.
const qint64 Now2026 = unixNs(QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3, 456), Qt::UTC)) + 789;
// Past the 2036 wrap, so its seconds field is small again.
const qint64 In2040 = unixNs(QDateTime(QDate(2040, 6, 1), QTime(12, 0, 0, 1), Qt::UTC)) + 999;

} // namespace

class NtpPacketTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row converts unixNs to a timestamp and back; pivotNs is what the reverse conversion
    // resolves the era against, since 32-bit seconds repeat every 2^32 s, about 136 years.
    void convertsBetweenNtpAndUnixTime_data()
    {
        QTest::addColumn<qint64>("unixNs");
        QTest::addColumn<quint64>("timestamp");
        QTest::addColumn<qint64>("pivotNs");
        const qint64 era1 = 2'085'978'496LL * 1'000'000'000; // 2036-02-07 06:28:16 UTC
        // 0x83AA7E80 is 2,208,988,800 s, the span from the NTP epoch in 1900 to the Unix epoch.
        QTest::newRow("1970") << qint64(0) << Q_UINT64_C(0x83AA7E80'00000000) << Now2026;
        QTest::newRow("half a second") << 500 * Ms << Q_UINT64_C(0x83AA7E80'80000000) << Now2026;
        // 1 ns is about 4.29 fraction units, stored as 4; 4 units read back as 0.93 ns, so this
        // row needs the reverse conversion to round to 1 rather than truncate to 0.
        QTest::newRow("one nanosecond") << qint64(1) << Q_UINT64_C(0x83AA7E80'00000004) << Now2026;
        QTest::newRow("2000") << 946'684'800'000 * Ms << Q_UINT64_C(0xBC17C200'00000000) << Now2026;
        // Seconds 2^32 − 1, the last whole second before the wrap; with the pivot at the wrap it
        // still resolves to era 0.
        QTest::newRow("last of era 0") << era1 - 1'000'000'000 << Q_UINT64_C(0xFFFFFFFF'00000000) << era1;
        // Seconds zero with a pivot just before the wrap must resolve forward into era 1, not back
        // to 1900.
        QTest::newRow("first of era 1") << era1 << Q_UINT64_C(0x00000000'00000000) << era1 - 1;
        QTest::newRow("2040, era 1") << In2040 << Q_UINT64_C(0x081E09C0'004199FA) << Now2026;
        // A large seconds value seen from a 2040 pivot must resolve back into era 0.
        QTest::newRow("2026 seen from 2040") << Now2026 << Q_UINT64_C(0xEEC86D0B'74BC77BC) << In2040;
    }
    void convertsBetweenNtpAndUnixTime()
    {
        QFETCH(qint64, unixNs);
        QFETCH(quint64, timestamp);
        QFETCH(qint64, pivotNs);
        QCOMPARE(NtpPacket::timestampFromUnixNs(unixNs), timestamp);
        QCOMPARE(NtpPacket::unixNsFromTimestamp(timestamp, pivotNs), unixNs);
    }

    void buildsAClientRequest()
    {
        // Expected first byte 0x23 is leap 0, version 4, mode 3; the given timestamp fills bytes
        // 40 to 47 and the 39 bytes between stay zero.
        const QByteArray request = NtpPacket::request(Q_UINT64_C(0xEB1A2B3C'80000001));
        QCOMPARE(request.size(), 48);
        QCOMPARE(request.toHex(), QByteArray("23") + QByteArray(78, '0') + "eb1a2b3c80000001");
    }

    void measuresOffsetAndDelay_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("t1");
        QTest::addColumn<qint64>("offsetNs");
        QTest::addColumn<qint64>("delayNs");
        QTest::addColumn<int>("stratum");
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("rootDelayNs");

        constexpr qint64 TenMs = 10'009'765; // 0x290 / 65536 s
        const Exchange now(Now2026);
        QTest::newRow("good") << packet(now.fields) << now.t1 << 372'100'000LL << 200'000LL << 1 << "NIST" << TenMs;
        // Bytes past the 48-byte header must not change the sample.
        QTest::newRow("with a key after the header") << packet(now.fields) + QByteArray(20, '\x5A') << now.t1
                                                     << 372'100'000LL << 200'000LL << 1 << "NIST" << TenMs;
        Exchange leap(Now2026);
        leap.fields.leap = 1; // a leap second is announced: the time itself is good
        leap.fields.stratum = 2;
        // At stratum 2, sourceName gives an empty string for the same reference id that stratum 1
        // shows as NIST.
        QTest::newRow("leap second ahead, stratum 2")
            << packet(leap.fields) << leap.t1 << 372'100'000LL << 200'000LL << 2 << "" << TenMs;
        const Exchange era1(In2040);
        // Both ends past the 2036 wrap still give the same offset and delay.
        QTest::newRow("era 1") << packet(era1.fields) << era1.t1 << 372'100'000LL << 200'000LL << 1 << "NIST" << TenMs;
        // A clock reset to 1970 by a flat battery still reads the server's 2040 in era 1.
        Exchange flat(In2040);
        flat.t1 = 0;
        flat.t4 = 250'000;
        // t1 and origin move to 1970 together so the origin check still passes, while receive and
        // transmit stay in 2040.
        flat.fields.origin = flat.sent = NtpPacket::timestampFromUnixNs(0);
        // The expected offset reads the server's timestamps as 2040, so it spans the whole time
        // since 1970 plus 372.1 ms.
        QTest::newRow("client clock at 1970, server in era 1")
            << packet(flat.fields) << flat.t1 << In2040 + 372'100'000LL << 200'000LL << 1 << "NIST" << TenMs;
        // Root delay is signed on the wire: a reference clock's cable delay can make it a little
        // negative, which must not read as 32768 s and refuse an honest server.
        Exchange negative(Now2026);
        // −13/65536 s is −198,364.25 ns, truncated toward zero in the expected value.
        negative.fields.rootDelay = 0xFFFF'FFF3; // -13 / 65536 s
        QTest::newRow("negative root delay") << packet(negative.fields) << negative.t1 << 372'100'000LL
                                             << 200'000LL << 1 << "NIST" << qint64(-198'364);
    }
    void measuresOffsetAndDelay()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, t1);
        QFETCH(qint64, offsetNs);
        QFETCH(qint64, delayNs);
        QFETCH(int, stratum);
        QFETCH(QString, source);
        QFETCH(qint64, rootDelayNs);
        const quint64 sent = NtpPacket::timestampFromUnixNs(t1);
        // t4 = t1 + 0.25 ms as in Exchange; sent is recomputed from t1, so it equals the origin
        // each row's Exchange wrote.
        const NtpPacket::Reply checked = NtpPacket::checkReply(reply, sent, t1, t1 + 250'000);
        // Fails the row with its reason, so std::get below is only reached for a Sample.
        if (const auto *rejection = std::get_if<Rejection>(&checked))
            QFAIL(qPrintable(rejection->reason));
        const auto sample = std::get<NtpPacket::Sample>(checked);
        QCOMPARE(qint64(sample.offsetNs), offsetNs);
        QCOMPARE(qint64(sample.delayNs), delayNs);
        QCOMPARE(sample.stratum, stratum);
        QCOMPARE(NtpPacket::sourceName(sample.stratum, sample.referenceId), source);
        QCOMPARE(qint64(sample.rootDelayNs), rootDelayNs);
        // Half the round trip, half the root delay's size and the 5 ms root dispersion.
        const qint64 dispersion = 0x148 * 1'000'000'000LL / 65536;
        // Good row: 100,000 + 5,004,882 + 5,004,882 = 10,109,764 ns; the absolute value keeps a
        // negative root delay from shrinking the bound.
        QCOMPARE(qint64(sample.errorBoundNs()), delayNs / 2 + std::abs(rootDelayNs) / 2 + dispersion);
    }

    void refusesBadReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("backOff");
        QTest::addColumn<QString>("reason");

        // Each call builds a fresh Exchange at Now2026, matching the one the test body builds, so
        // only the fields the lambda touches differ.
        const auto with = [](const std::function<void(Fields &)> &change) {
            Exchange x(Now2026);
            change(x.fields);
            return packet(x.fields);
        };
        const QByteArray good = with([](Fields &) {});
        QTest::newRow("47 bytes") << good.left(47) << Kind::TooShort << false
                                  << "47 bytes, where an NTP reply has at least 48";
        QTest::newRow("empty") << QByteArray() << Kind::TooShort << false
                               << "0 bytes, where an NTP reply has at least 48";
        QTest::newRow("own request echoed") << with([](Fields &f) { f.mode = 3; }) << Kind::NotAServer
                                            << false << "mode 3, where a server's reply has mode 4";
        QTest::newRow("broadcast") << with([](Fields &f) { f.mode = 5; }) << Kind::NotAServer << false
                                   << "mode 5, where a server's reply has mode 4";
        const QString notOurs
            = QStringLiteral("its origin time is not the time this query was sent (a stale or forged reply)");
        // One fraction unit is about 0.23 ns, so the origin must match exactly, not nearly.
        QTest::newRow("origin off by one fraction")
            << with([](Fields &f) { ++f.origin; }) << Kind::WrongOrigin << false << notOurs;
        QTest::newRow("origin zero") << with([](Fields &f) { f.origin = 0; }) << Kind::WrongOrigin << false
                                     << notOurs;
        // With a wrong origin the kiss code counts for nothing: WrongOrigin, without back-off,
        // comes before KissRate, so an unsolicited packet cannot slow the client.
        QTest::newRow("forged RATE") << with([](Fields &f) {
            f.stratum = 0;
            f.referenceId = "RATE";
            f.origin ^= 1u << 16;
        }) << Kind::WrongOrigin << false
                                     << notOurs;
        // Kiss-o'-death replies have stratum 0 and a four-letter code in the reference id; of
        // these rows only RATE, DENY and RSTR ask to back off.
        const auto kiss = [&](const char *code) {
            return with([code](Fields &f) {
                f.stratum = 0;
                f.referenceId = code;
            });
        };
        QTest::newRow("RATE") << kiss("RATE") << Kind::KissRate << true
                              << "kiss-o'-death RATE: the server asks for fewer queries";
        QTest::newRow("DENY") << kiss("DENY") << Kind::KissDeny << true
                              << "kiss-o'-death DENY: the server refuses this client";
        QTest::newRow("RSTR") << kiss("RSTR") << Kind::KissRestricted << true
                              << "kiss-o'-death RSTR: the server restricts this client";
        QTest::newRow("stratum 0, INIT")
            << kiss("INIT") << Kind::KissOther << false << "kiss-o'-death INIT: the server sent no time";
        QTest::newRow("stratum 16") << with([](Fields &f) { f.stratum = 16; }) << Kind::BadStratum << false
                                    << "stratum 16: the server is not synchronised";
        QTest::newRow("stratum 255") << with([](Fields &f) { f.stratum = 255; }) << Kind::BadStratum << false
                                     << "stratum 255: the server is not synchronised";
        // Leap 3 means unsynchronised, unlike the accepted leap 1 in the sample rows.
        QTest::newRow("leap indicator 3")
            << with([](Fields &f) { f.leap = 3; }) << Kind::Unsynchronised << false
            << "leap indicator 3: the server's clock is not synchronised";
        QTest::newRow("transmit zero") << with([](Fields &f) { f.transmit = 0; }) << Kind::MissingTimestamp
                                       << false << "the server's transmit time is zero";
        QTest::newRow("receive zero") << with([](Fields &f) { f.receive = 0; }) << Kind::MissingTimestamp
                                      << false << "the server's receive time is zero";
        // 2^32/1000 fraction units is 1 ms, so T3 − T2 = 1 ms against a 0.25 ms round trip, a
        // delay of −0.75 ms.
        QTest::newRow("held 1 ms of a 0.25 ms round trip")
            << with([](Fields &f) { f.transmit = f.receive + (quint64 {1} << 32) / 1000; })
            << Kind::NegativeDelay << false << "the server held the query longer than the round trip took";
        QTest::newRow("version 0") << with([](Fields &f) { f.version = 0; }) << Kind::BadVersion << false
                                   << "version 0, where NTP has versions 1 to 4";
        QTest::newRow("version 5") << with([](Fields &f) { f.version = 5; }) << Kind::BadVersion << false
                                   << "version 5, where NTP has versions 1 to 4";
        // 1.0 s of root delay and 1.0 s of dispersion: 1.5 s would still pass, this is 0.5 s over.
        QTest::newRow("root distance 2 s") << with([](Fields &f) {
            // 0x10000 is 1.0 s of root delay and 0x18000 is 1.5 s of dispersion; half the delay
            // plus the dispersion gives the 2.000 s in the message.
            f.rootDelay = 0x0001'0000;
            f.rootDispersion = 0x0001'8000;
        }) << Kind::TooFarFromItsSource << false
                                           << "root distance 2.000 s, over the 1.500 s a server may be from "
                                              "its reference clock";
        // Half the default 10.01 ms root delay, 5.00 ms, plus 0x1999A/65536 ≈ 1.600 s of
        // dispersion gives the 1.605 s reported.
        QTest::newRow("root dispersion 1.6 s")
            << with([](Fields &f) { f.rootDispersion = 0x0001'999A; }) << Kind::TooFarFromItsSource << false
            << "root distance 1.605 s, over the 1.500 s a server may be "
               "from its reference clock";
        QTest::newRow("reference time zero")
            << with([](Fields &f) { f.reference = 0; }) << Kind::BadReferenceTime << false
            << "the server's reference time is zero: it has never been synchronised";
        // One second, 2^32 fraction units, after the transmit time.
        QTest::newRow("reference time after transmit")
            << with([](Fields &f) { f.reference = f.transmit + (quint64 {1} << 32); })
            << Kind::BadReferenceTime << false
            << "the server's reference time is later than its transmit time";
        // Receive takes the old transmit and transmit the old receive less 0.1 ms, so T3 − T2 =
        // −0.15 ms; the delay, 0.25 + 0.15 = 0.4 ms, stays positive, so only the order check can
        // catch it.
        QTest::newRow("transmit before receive")
            << with([](Fields &f) {
                   const quint64 receive = f.receive;
                   f.receive = f.transmit;
                   f.transmit = receive - (quint64 {1} << 32) / 10'000;
               })
            << Kind::SentBeforeReceived << false
            << "the server's transmit time is earlier than its receive time";
    }
    void refusesBadReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Kind, kind);
        QFETCH(bool, backOff);
        QFETCH(QString, reason);
        // Same Now2026 exchange as the rows, so sent equals each reply's origin unless the row
        // changed it.
        const Exchange x(Now2026);
        const NtpPacket::Reply checked = NtpPacket::checkReply(reply, x.sent, x.t1, x.t4);
        const auto *rejection = std::get_if<Rejection>(&checked);
        QVERIFY(rejection);
        QCOMPARE(rejection->kind, kind);
        QCOMPARE(rejection->asksToBackOff(), backOff);
        QCOMPARE(rejection->reason, reason);
    }
};

// Runs the test slots without creating a QApplication.
QTEST_APPLESS_MAIN(NtpPacketTest)
#include "ntppackettest.moc"
