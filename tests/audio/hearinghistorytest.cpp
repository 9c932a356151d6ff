/*
 * Tests HearingHistory, which takes slots through record() and reports each one through the
 * recorded or failed signal, together with the free functions readHearingHistory and
 * writeHearingCsv. Each test opens a history in a temporary folder, calls flush, lets the history
 * go out of scope, and then reads the file back through readAll.
 */
#include "hearing_history.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The history of what was heard: kept off the caller's thread, one row per slot and band, pruned
// to 30 days when opened, and exported as CSV.

namespace {

constexpr qint64 NowMs = 1'797'886'800'000; // 2026-12-21 21:00:00 UTC
constexpr qint64 DayMs = 24LL * 3600 * 1000;

// heard is set when any dash has an SNR, and the call counts as verified exactly when heard. The
// offset and delay are fixed so the CSV test can spell them out.
HeardSlot slotAt(qint64 startMs, int band, const char *call, std::array<std::optional<double>, 4> snr)
{
    HeardSlot slot;
    slot.slotStartMs = startMs;
    slot.band = band;
    slot.call = QString::fromLatin1(call);
    slot.snrDb = snr;
    slot.heard = snr[0] || snr[1] || snr[2] || snr[3];
    slot.callVerified = slot.heard;
    slot.offsetHz = 12.5;
    slot.delayMs = 41;
    return slot;
}

// A failed read only warns, so the caller gets an empty list.
std::vector<HeardSlot> readAll(const QString &path)
{
    std::vector<HeardSlot> rows;
    QString error;
    if (!readHearingHistory(path, 0, rows, &error))
        qWarning() << error;
    return rows;
}

} // namespace

class HearingHistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void keepsSlotsAndReplacesAgainKeptOnes();
    void prunesSlotsOlderThanThirtyDaysWhenOpened();
    void exportsCsv();
    void saysWhenTheFileCannotBeWritten();
};

void HearingHistoryTest::keepsSlotsAndReplacesAgainKeptOnes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hearing.sqlite"));
    QVERIFY(readAll(path).empty()); // no file yet: nothing kept, no failure
    {
        HearingHistory history(path, NowMs);
        QSignalSpy recorded(&history, &HearingHistory::recorded);
        history.record(slotAt(NowMs - 10'000, 0, "4U1UN", {18.0, 8.0, std::nullopt, std::nullopt}));
        history.record(slotAt(NowMs - 20'000, 2, "W6WX", {}));
        // The same slot start and band as the first record: it replaces that row, yet recorded
        // still fires three times.
        history.record(slotAt(NowMs - 10'000, 0, "4U1UN", {20.0, 10.0, 0.5, std::nullopt}));
        history.flush();
        QTRY_COMPARE(recorded.size(), 3);
    }
    const std::vector<HeardSlot> rows = readAll(path);
    // Two rows, in slot-start order, so the older W6WX comes first.
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].call, QStringLiteral("W6WX"));
    QVERIFY(!rows[0].heard);
    // weakestHeard gives -1 when no dash was heard; for the replaced 4U1UN row, dashes 0 to 2 were
    // heard, so it gives 2.
    QCOMPARE(rows[0].weakestHeard(), -1);
    QCOMPARE(rows[1].call, QStringLiteral("4U1UN"));
    QCOMPARE(rows[1].snrDb[0], std::optional<double>(20.0));
    QCOMPARE(rows[1].snrDb[3], std::optional<double>());
    QCOMPARE(rows[1].weakestHeard(), 2);
    QCOMPARE(rows[1].delayMs, 41.0);
}

void HearingHistoryTest::prunesSlotsOlderThanThirtyDaysWhenOpened()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hearing.sqlite"));
    {
        // Opened with a clock 40 days back, the slot 31 days before NowMs is within 30 days and is
        // kept; reopening at NowMs then prunes it.
        HearingHistory history(path, NowMs - 40 * DayMs);
        history.record(slotAt(NowMs - 31 * DayMs, 0, "4U1UN", {10.0, {}, {}, {}}));
        history.record(slotAt(NowMs - 29 * DayMs, 1, "VE8AT", {10.0, {}, {}, {}}));
        history.flush();
    }
    QCOMPARE(readAll(path).size(), std::size_t(2));
    {
        HearingHistory history(path, NowMs);
        history.flush();
    }
    const std::vector<HeardSlot> rows = readAll(path);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].call, QStringLiteral("VE8AT"));
}

void HearingHistoryTest::exportsCsv()
{
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Missing SNRs become empty fields, 18.04 is written to one decimal as 18.0, and band 4 comes
    // out as 28200 kHz.
    writeHearingCsv({slotAt(NowMs, 4, "4X6TU", {18.04, 8.0, std::nullopt, std::nullopt}), slotAt(NowMs + 10'000, 0, "VE8AT", {})},
        out);
    QCOMPARE(QString::fromUtf8(out.data()),
        QStringLiteral("slot_start,band_khz,call,heard,call_verified,offset_hz,delay_ms,snr_100w_db,snr_10w_db,"
                       "snr_1w_db,snr_01w_db\n"
                       "2026-12-21T21:00:00.000Z,28200,4X6TU,true,true,12.5,41,18.0,8.0,,\n"
                       "2026-12-21T21:00:10.000Z,14100,VE8AT,false,false,12.5,41,,,,\n"));
}

void HearingHistoryTest::saysWhenTheFileCannotBeWritten()
{
    QTemporaryDir dir;
    // A folder where the file should be.
    const QString path = dir.filePath(QStringLiteral("hearing.sqlite"));
    // A folder stands where the database file would go, so writing it must fail.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    HearingHistory history(path + QStringLiteral("/inside"), NowMs);
    QSignalSpy failed(&history, &HearingHistory::failed);
    history.record(slotAt(NowMs, 0, "4U1UN", {10.0, {}, {}, {}}));
    history.flush();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("cannot keep the hearing history in ")));
}

QTEST_GUILESS_MAIN(HearingHistoryTest)
#include "hearinghistorytest.moc"
