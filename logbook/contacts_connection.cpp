/*
 * Builds the store's error values and manages the open log book file for ContactsStore. A
 * Connection opens an existing file and records its write time and size. It then checks that the
 * Contacts table has every field in FieldNames, throwing a StoreError on any failure. readRecords,
 * keepCurrent and noteReading follow the engine's data version and raise the shared readings
 * counter whenever the records seen may differ from the last reading.
 */
#include "contacts_connection.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <system_error>

namespace contacts {

namespace {

QString systemReason(int errnoValue)
{
    return QString::fromStdString(std::generic_category().message(errnoValue));
}

} // namespace

StoreError unusableFile(const QString &path, StoreProblem::Cause cause, QStringList missingFields)
{
    StoreProblem problem;
    problem.cause = cause;
    problem.path = path;
    problem.missingFields = std::move(missingFields);
    return StoreError(std::move(problem));
}

StoreError fileError(const QString &path, const SqliteError &error, StoreProblem::Kind kind)
{
    using Cause = StoreProblem::Cause;
    StoreProblem problem;
    problem.kind = kind;
    problem.path = path;
    // Only the primary result code is mapped. BUSY and LOCKED both become Locked, and any code not
    // listed becomes Refused.
    switch (error.primaryCode()) {
    case SQLITE_NOTADB:
        problem.cause = Cause::NotADatabase;
        break;
    case SQLITE_CORRUPT:
        problem.cause = Cause::Damaged;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        problem.cause = Cause::Locked;
        break;
    case SQLITE_READONLY:
        problem.cause = Cause::ReadOnly;
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        problem.cause = Cause::Denied;
        break;
    case SQLITE_FULL:
        problem.cause = Cause::DiskFull;
        break;
    case SQLITE_CANTOPEN:
        problem.cause = Cause::CannotOpen;
        break;
    case SQLITE_IOERR:
        problem.cause = Cause::CannotReadWrite;
        break;
    default:
        problem.cause = Cause::Refused;
        break;
    }
    problem.engineMessage = error.message();
    problem.systemError = error.systemErrno();
    // The system message is filled only when the engine reported a nonzero errno.
    if (problem.systemError != 0)
        problem.systemMessage = systemReason(problem.systemError);
    return StoreError(std::move(problem));
}

FileStamp stampOf(const QString &path)
{
    // Failures are ignored through the error_code overloads, which return file_time_type::min()
    // and uintmax_t(-1). A missing file therefore still yields a stamp that can be compared.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    FileStamp stamp;
    stamp.written = std::filesystem::last_write_time(file, error);
    stamp.size = std::filesystem::file_size(file, error);
    return stamp;
}

} // namespace contacts

using namespace contacts;

// The members are set in declaration order: the file is opened first, stamped after opening, and
// only then checked. Any failure throws out of the constructor, so no half-made Connection exists.
ContactsStore::Connection::Connection(const QString &path, quint64 &readingsCount)
    : db(openExisting(path))
    , stamp(stampOf(path))
    , readings(readingsCount)
{
    checkSchema(path);
}

SqliteDatabase ContactsStore::Connection::openExisting(const QString &path)
{
    const QFileInfo file(path);
    // A folder is refused before the engine is asked to open it.
    if (file.isDir())
        throw unusableFile(path, StoreProblem::Cause::Folder);
    // A file the operator marked read-only is only ever read, whoever runs the program.
    const bool markedReadOnly = file.exists() && !(file.permissions() & QFileDevice::WriteOwner);
    try {
        return SqliteDatabase(path,
            markedReadOnly ? SqliteDatabase::OpenMode::ReadOnlyFile : SqliteDatabase::OpenMode::ExistingFile);
    } catch (const SqliteError &error) {
        throw fileError(path, error);
    }
}

void ContactsStore::Connection::checkSchema(const QString &path)
{
    QStringList columns;
    try {
        SqliteStatement info(db, "SELECT name FROM pragma_table_info('Contacts')");
        while (info.step())
            columns << info.text(0);
    } catch (const SqliteError &error) {
        throw fileError(path, error);
    }
    if (columns.isEmpty())
        throw unusableFile(path, StoreProblem::Cause::NoTable);
    QStringList missing;
    for (const char *field : FieldNames) {
        const QString name = QString::fromLatin1(field);
        // Column names are compared without regard to case, so a table with a "NAME" column
        // passes.
        if (!columns.contains(name, Qt::CaseInsensitive))
            missing << name;
    }
    if (!missing.isEmpty())
        throw unusableFile(path, StoreProblem::Cause::MissingFields, missing);
}

QList<StationRecord> ContactsStore::Connection::readRecords()
{
    std::optional<SqliteTransaction> snapshot;
    // A read transaction is opened only when none is active, so the rows come from one state of
    // the file. Inside a caller's transaction, that transaction's state is used instead.
    if (!db.inTransaction())
        snapshot.emplace(db, SqliteTransaction::Kind::Read);
    QList<StationRecord> found;
    SqliteStatement read(db, "SELECT rowid, Name FROM Contacts ORDER BY rowid");
    while (read.step())
        found.append({read.integer(0), read.text(1)});
    noteReading();
    if (snapshot)
        snapshot->commit();
    return found;
}

void ContactsStore::Connection::keepCurrent()
{
    // The reading is counted the first time, and again whenever the data version has moved since
    // the version recorded by noteReading.
    if (!read_ || db.dataVersion() != version)
        noteReading();
}

void ContactsStore::Connection::noteReading()
{
    version = db.dataVersion();
    read_ = true;
    ++readings;
}

std::optional<StationDetails> ContactsStore::Connection::detailsAt(const StationRecord &record)
{
    SqliteStatement read(
        db, "SELECT ICQ, Address, Phone FROM Contacts WHERE rowid = ?1 AND Name = ?2 COLLATE BINARY");
    read.bind(1, record.row).bind(2, record.callSign);
    if (!read.step())
        return std::nullopt;
    return StationDetails {read.text(0), read.text(1), read.text(2)};
}
