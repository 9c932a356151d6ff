#pragma once

// The open log book file behind ContactsStore: opening and checking it, noticing another program's
// changes, and the words for what is wrong with a file. Only the store's own sources include this.

#include "contacts_store.h"
#include "sqlite_database.h"

#include <cstdint>
#include <filesystem>

namespace contacts {

// The table's fields in their order.
inline constexpr const char *FieldNames[] = {"Name", "ICQ", "Address", "Phone"};

// The file at the path cannot be used for the cause given (with the fields its table lacks).
[[nodiscard]] StoreError unusableFile(
    const QString &path, StoreProblem::Cause cause, QStringList missingFields = {});
// The file at the path cannot be used, or made (kind), for the database engine's reason.
[[nodiscard]] StoreError fileError(
    const QString &path, const SqliteError &error, StoreProblem::Kind kind = StoreProblem::Kind::Unusable);

// When and how large the file was last written: another program that replaces or rewrites the file
// changes it.
struct FileStamp
{
    std::filesystem::file_time_type written {};
    std::uintmax_t size = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

[[nodiscard]] FileStamp stampOf(const QString &path);

} // namespace contacts

// The open file, and the state of its records when they were last read.
struct ContactsStore::Connection
{
    Connection(const QString &path, quint64 &readingsCount);

    static SqliteDatabase openExisting(const QString &path);

    // The table and fields the log book works on must be there. Nothing is written: a file that
    // fails the check stays exactly as it was.
    void checkSchema(const QString &path);

    // Every record in table order, read from one state of the file.
    QList<StationRecord> readRecords();

    // Counts a new reading when another program has changed the file since it was last read, so
    // that readings() tells a list built from the earlier reading is out of date.
    void keepCurrent();
    // The file's state as of now is the one this connection has seen.
    void noteReading();

    // The details of the record at the row, provided it still holds the call sign.
    std::optional<StationDetails> detailsAt(const StationRecord &record);

    SqliteDatabase db;
    // The file as this connection last saw or left it.
    contacts::FileStamp stamp;
    qint64 version = 0;
    bool read_ = false;
    quint64 &readings;
};
