/*
 * Keeps a per-slot record of what was heard in an SQLite table, and reads it back or exports it as
 * CSV. heardSlot() turns a measured slot into a HeardSlot. HearingHistory hands each HeardSlot to
 * a Writer that lives on a QThread of its own, so opening, pruning and inserting never run on the
 * caller's thread. The constructor queues the Writer's open() before anything else, so every later
 * write() finds either an open database or an empty db_ after a failure. Results come back to the
 * owner as queued signals. readHearingHistory() opens the file read-only on the calling thread,
 * and writeHearingCsv() formats the rows it returns.
 */
#include "hearing_history.h"

#include "beacon_table.h"
#include "hearing_text.h"
#include "sqlite_database.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimeZone>

#include <memory>

namespace {

// Kept as qint64 so that multiplying by HistoryDays stays in 64 bits: 30 × 86,400,000 =
// 2,592,000,000 is past the 32-bit limit.
constexpr qint64 DayMs = 24LL * 3600 * 1000;

// The primary key (slot_start, band) lets INSERT OR REPLACE overwrite a slot recorded twice. The
// four SNR columns are the only nullable ones; NULL means that dash was not heard.
const char *const Schema = "CREATE TABLE IF NOT EXISTS rows ("
                           " slot_start INTEGER NOT NULL," // ms since 1970 UTC
                           " band INTEGER NOT NULL,"
                           " call TEXT NOT NULL,"
                           " heard INTEGER NOT NULL,"
                           " call_verified INTEGER NOT NULL,"
                           " offset_hz REAL NOT NULL,"
                           " delay_ms REAL NOT NULL,"
                           " snr_100w REAL, snr_10w REAL, snr_1w REAL, snr_01w REAL,"
                           " PRIMARY KEY (slot_start, band))";

} // namespace

// Scans from the 0.1 W dash back toward 100 W and returns the first dash with a value; for
// example, values for dashes 0 and 1 only give 1.
int HeardSlot::weakestHeard() const
{
    // Checked first, so a slot flagged not heard gives -1 whatever its SNR array holds.
    if (!heard)
        return -1;
    for (int dash = DashCount - 1; dash >= 0; --dash)
        if (snrDb[static_cast<std::size_t>(dash)])
            return dash;
    return -1;
}

HeardSlot heardSlot(const SlotHearing &slot)
{
    HeardSlot kept;
    // Integer division truncates microseconds to milliseconds, so 1,000,999 µs is kept as 1,000
    // ms.
    kept.slotStartMs = slot.slotStartUs / 1000;
    kept.band = slot.band;
    kept.call = beacons().at(slot.beacon).callSign;
    kept.heard = slot.analysis.heard();
    kept.callVerified = slot.analysis.callVerified;
    kept.offsetHz = slot.analysis.offsetHz;
    kept.delayMs = slot.analysis.delayMs;
    // SNRs are copied only for heard dashes of a slot heard as a whole, so a slot not heard stores
    // all four as empty, which becomes NULL in the file.
    for (std::size_t dash = 0; dash < kept.snrDb.size(); ++dash)
        if (kept.heard && slot.analysis.dashes[dash].heard)
            kept.snrDb[dash] = slot.analysis.dashes[dash].snrDb;
    return kept;
}

// Owns the database connection. It is created on the owner's thread without a parent, then moved
// to the history's thread, where every one of its methods runs through queued calls.
class HearingHistory::Writer : public QObject
{
public:
    Writer(HearingHistory *owner, QString path)
        : owner_(owner)
        , path_(std::move(path))
    {
    }

    void open(qint64 nowMs)
    {
        try {
            // The open mode is chosen by whether the file already exists.
            db_ = std::make_unique<SqliteDatabase>(path_,
                QFile::exists(path_) ? SqliteDatabase::OpenMode::ExistingFile : SqliteDatabase::OpenMode::NewFile);
            db_->execute("PRAGMA journal_mode=WAL");
            db_->execute(Schema);
            SqliteStatement prune(*db_, "DELETE FROM rows WHERE slot_start < ?");
            // Cutoff example: with nowMs = 3,000,000,000,000, rows whose slot_start is below
            // 3,000,000,000,000 − 2,592,000,000 = 2,997,408,000,000 are deleted.
            prune.bind(1, nowMs - qint64 {HistoryDays} * DayMs).run();
        } catch (const SqliteError &error) {
            // After a failure db_ stays empty, so every later write() returns at once and only
            // this one failed signal is sent.
            db_.reset();
            fail(error.message());
        }
    }

    void write(const HeardSlot &slot)
    {
        if (!db_)
            return;
        try {
            // Parameters 1 to 7 take the scalar fields and 8 to 11 the SNRs.
            SqliteStatement insert(*db_,
                "INSERT OR REPLACE INTO rows (slot_start, band, call, heard, call_verified, offset_hz, delay_ms,"
                " snr_100w, snr_10w, snr_1w, snr_01w) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, slot.slotStartMs)
                .bind(2, qint64 {slot.band})
                .bind(3, slot.call)
                .bind(4, qint64 {slot.heard})
                .bind(5, qint64 {slot.callVerified})
                .bindReal(6, slot.offsetHz)
                .bindReal(7, slot.delayMs);
            // Dash 0 (100 W) goes to parameter 8 and dash 3 (0.1 W) to parameter 11; an empty
            // optional binds NULL.
            for (int dash = 0; dash < 4; ++dash) {
                const std::optional<double> &snr = slot.snrDb[static_cast<std::size_t>(dash)];
                if (snr)
                    insert.bindReal(8 + dash, *snr);
                else
                    insert.bindNull(8 + dash);
            }
            insert.run();
            // recorded is sent only after the insert ran, so listeners hear only of rows that are
            // in the file.
            tell(&HearingHistory::recorded, slot);
        } catch (const SqliteError &error) {
            fail(error.message());
        }
    }

private:
    void fail(const QString &why)
    {
        tell(&HearingHistory::failed, QStringLiteral("cannot keep the hearing history in %1: %2").arg(path_, why));
    }

    // Emits one of the owner's signals on the owner's thread, unless the owner has gone by then.
    template<typename Value>
    void tell(void (HearingHistory::*signal)(const Value &), const Value &value)
    {
        // The QPointer is captured by value so the queued lambda can check whether the owner was
        // destroyed before the lambda runs.
        QPointer<HearingHistory> to(owner_);
        QMetaObject::invokeMethod(
            owner_, [to, signal, value] {
                if (to)
                    emit(to->*signal)(value);
            },
            Qt::QueuedConnection);
    }

    HearingHistory *owner_;
    QString path_;
    std::unique_ptr<SqliteDatabase> db_;
};

HearingHistory::HearingHistory(const QString &path, qint64 nowMs, QObject *parent)
    : QObject(parent)
    , path_(path)
    , thread_(new QThread(this))
    , writer_(new Writer(this, path))
{
    // Registered so that HeardSlot can travel in the queued recorded signal.
    qRegisterMetaType<HeardSlot>();
    thread_->setObjectName(QStringLiteral("hearing history"));
    writer_->moveToThread(thread_);
    // The writer has no parent, so it is deleted through deleteLater once its thread finishes.
    connect(thread_, &QThread::finished, writer_, &QObject::deleteLater);
    thread_->start();
    // open() is the first call queued to the writer, so it runs before any write() queued by
    // record().
    QMetaObject::invokeMethod(writer_, [writer = writer_, nowMs] { writer->open(nowMs); }, Qt::QueuedConnection);
}

HearingHistory::~HearingHistory()
{
    // Slots still queued for the writer are written before its thread ends.
    flush();
    // quit() is queued only after flush() returns. wait() makes sure the writer's thread has ended
    // before thread_, a child of this object, is destroyed.
    thread_->quit();
    thread_->wait();
}

void HearingHistory::record(const HeardSlot &slot)
{
    // The slot is copied into the lambda, so the caller may change or destroy its own object as
    // soon as this returns.
    QMetaObject::invokeMethod(writer_, [writer = writer_, slot] { writer->write(slot); }, Qt::QueuedConnection);
}

void HearingHistory::flush()
{
    // An empty call made with BlockingQueuedConnection returns only once the writer's thread has
    // run it, and by then every call queued before it has run too. Calling it from the writer's
    // thread would deadlock.
    QMetaObject::invokeMethod(writer_, [] {}, Qt::BlockingQueuedConnection);
}

bool readHearingHistory(const QString &path, qint64 sinceMs, std::vector<HeardSlot> &rows, QString *error)
{
    rows.clear();
    // An absent file counts as an empty history, not as an error.
    if (!QFile::exists(path))
        return true;
    try {
        // Opened read-only on the caller's thread, as a connection separate from the writer's.
        SqliteDatabase db(path, SqliteDatabase::OpenMode::ReadOnlyFile);
        SqliteStatement select(db,
            "SELECT slot_start, band, call, heard, call_verified, offset_hz, delay_ms, snr_100w, snr_10w, snr_1w,"
            " snr_01w FROM rows WHERE slot_start >= ? ORDER BY slot_start, band");
        select.bind(1, sinceMs);
        while (select.step()) {
            HeardSlot slot;
            slot.slotStartMs = select.integer(0);
            slot.band = int(select.integer(1));
            slot.call = select.text(2);
            slot.heard = select.integer(3) != 0;
            slot.callVerified = select.integer(4) != 0;
            slot.offsetHz = select.real(5);
            slot.delayMs = select.real(6);
            // Columns 7 to 10 hold the SNRs of dashes 0 to 3; a NULL leaves the optional empty.
            for (int dash = 0; dash < 4; ++dash)
                if (!select.isNull(7 + dash))
                    slot.snrDb[static_cast<std::size_t>(dash)] = select.real(7 + dash);
            // Rows whose band lies outside 0..BandCount−1 are skipped, so writeHearingCsv can
            // index bands() with it.
            if (slot.band >= 0 && slot.band < BandCount)
                rows.push_back(slot);
        }
        return true;
    } catch (const SqliteError &failure) {
        if (error)
            *error = failure.message();
        return false;
    }
}

void writeHearingCsv(const std::vector<HeardSlot> &rows, QIODevice &out)
{
    // The header has eleven fields, matching each row: band in kHz, the booleans as true or false,
    // offset to 0.1 Hz, delay to whole milliseconds, and an empty field for a missing SNR.
    out.write("slot_start,band_khz,call,heard,call_verified,offset_hz,delay_ms,snr_100w_db,snr_10w_db,snr_1w_db,"
              "snr_01w_db\n");
    for (const HeardSlot &slot : rows) {
        // slotStartText takes microseconds, hence the × 1000. A band frequency text of "14.100"
        // becomes 14.1 × 1000, rounded to 14100.
        QStringList fields {
            slotStartText(slot.slotStartMs * 1000),
            QString::number(std::lround(bands().at(slot.band).frequency.toDouble() * 1000)),
            slot.call,
            slot.heard ? QStringLiteral("true") : QStringLiteral("false"),
            slot.callVerified ? QStringLiteral("true") : QStringLiteral("false"),
            QString::number(slot.offsetHz, 'f', 1),
            QString::number(slot.delayMs, 'f', 0),
        };
        for (const std::optional<double> &snr : slot.snrDb)
            fields << (snr ? QString::number(*snr, 'f', 1) : QString());
        // Fields are joined without quoting, and each line ends in a single newline.
        out.write(fields.join(QLatin1Char(',')).toUtf8() + '\n');
    }
}
