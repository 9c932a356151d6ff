#pragma once

// The open log book file behind ContactsStore: opening and checking it, the index of its call
// signs, and the words for what is wrong with a file. Only the store's own sources include this.

#include "contacts_store.h"
#include "sqlite_database.h"

#include <QHash>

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

// The open file and, for every call sign, where its records start and how many there are.
struct ContactsStore::Connection
{
    Connection(const QString &path, quint64 &readingsCount);

    static SqliteDatabase openExisting(const QString &path);

    // The table and fields the log book works on must be there. Nothing is written: a file that
    // fails the check stays exactly as it was.
    void checkSchema(const QString &path);

    // Every record in table order, read from one state of the file, noting where each call sign's
    // records start.
    QList<StationRecord> readRecords();

    // Reads the records again when another program has changed the file since they were read.
    void keepCurrent();

    // The rowid of the first record with the call sign, compared byte for byte.
    std::optional<qint64> firstRow(const QString &callSign);

    void added(const QString &callSign, qint64 row);

    // The details of the record at the row, provided it still holds the call sign.
    std::optional<StationDetails> detailsAt(const StationRecord &record);

    // Forgets a record of the call sign that has just been deleted.
    void deleted(const QString &callSign, qint64 row);

    // Forgets the first record with the call sign, which has just been deleted; the next one, if
    // any, is looked up from there on.
    void deletedFirst(const QString &callSign);

    // Where a call sign's records start, and how many there are.
    struct Records
    {
        qint64 first = 0;
        qint64 count = 0;
    };

    SqliteDatabase db;
    // The file as this connection last saw or left it.
    contacts::FileStamp stamp;
    QHash<QString, Records> recordsOf;
    qint64 version = 0;
    bool read_ = false;
    quint64 &readings;
};
