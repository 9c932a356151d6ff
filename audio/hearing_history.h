#pragma once

#include "beacon_listener.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QIODevice;
class QThread;

// One slot as the history keeps it.
struct HeardSlot
{
    qint64 slotStartMs = 0; // UTC
    int band = 0; // 0 = 14.100 ... 4 = 28.200
    QString call; // the beacon due
    bool heard = false;
    bool callVerified = false;
    double offsetHz = 0;
    double delayMs = 0;
    std::array<std::optional<double>, 4> snrDb; // 100, 10, 1, 0.1 W; nothing when not heard

    // The weakest dash heard (0 = 100 W ... 3 = 0.1 W), -1 when none was.
    [[nodiscard]] int weakestHeard() const;
};

Q_DECLARE_METATYPE(HeardSlot)

[[nodiscard]] HeardSlot heardSlot(const SlotHearing &slot);

// How long the history keeps a slot.
inline constexpr int HistoryDays = 30;

// The history of what was heard, one row per slot, in an SQLite file. Writes go to a thread of their
// own, so the caller never waits on the file; rows older than 30 days are pruned when it opens.
class HearingHistory : public QObject
{
    Q_OBJECT
public:
    // Opens (or creates) the file on the writer's thread and prunes it as of `nowMs`.
    HearingHistory(const QString &path, qint64 nowMs, QObject *parent = nullptr);
    // Finishes the writes under way.
    ~HearingHistory() override;

    [[nodiscard]] QString path() const { return path_; }
    // Keeps a slot; returns at once. A slot kept again (same start and band) replaces the first.
    void record(const HeardSlot &slot);
    // Waits until every slot handed over so far is written (for the tests and closing).
    void flush();

signals:
    // A write failed: the file cannot be created or written.
    void failed(const QString &message);
    // A slot is in the file.
    void recorded(const HeardSlot &slot);

private:
    class Writer;
    QString path_;
    QThread *thread_;
    Writer *writer_;
};

// The rows kept since `sinceMs`, oldest first; false with the reason when the file cannot be read.
// An absent file holds no rows.
bool readHearingHistory(const QString &path, qint64 sinceMs, std::vector<HeardSlot> &rows, QString *error);

// The history as CSV: a header, then one line per slot, oldest first.
void writeHearingCsv(const std::vector<HeardSlot> &rows, QIODevice &out);
