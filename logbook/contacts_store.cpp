#include "contacts_store.h"

#include "data_places.h"
#include "sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace {

const QString ErrorTitle = QStringLiteral("Error");
const QString LogBookTitle = QStringLiteral("Log Book");

// The fields in their order, and the words the operator sees for each in the window.
struct Field
{
    const char *name;
    const char *label;
};
constexpr Field Fields[]
    = {{"Name", "Call Sign"}, {"ICQ", "Name"}, {"Address", "Location"}, {"Phone", "Frequency"}};

QString systemReason(int errnoValue)
{
    return QString::fromStdString(std::generic_category().message(errnoValue));
}

// What is wrong with the file, in words an operator can act on.
QString reasonFor(const SqliteError &error)
{
    QString reason;
    switch (error.primaryCode()) {
    case SQLITE_NOTADB:
        reason = QStringLiteral("it is not a log book database (it may be in an older or foreign format, "
                                "such as an Access file)");
        break;
    case SQLITE_CORRUPT:
        reason = QStringLiteral("the file is damaged");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        reason = QStringLiteral("the file is locked by another program; close it and try again");
        break;
    case SQLITE_READONLY:
        reason = QStringLiteral("the file or its folder is read-only");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        reason = QStringLiteral("access to the file is denied");
        break;
    case SQLITE_FULL:
        reason = QStringLiteral("the disk is full");
        break;
    case SQLITE_CANTOPEN:
        reason = QStringLiteral("the file cannot be opened");
        break;
    case SQLITE_IOERR:
        reason = QStringLiteral("the file cannot be read or written");
        break;
    default:
        reason = QStringLiteral("the database engine refused it");
        break;
    }
    QString detail = error.message();
    if (error.systemErrno() != 0)
        detail += QStringLiteral(": ") + systemReason(error.systemErrno());
    return reason + QStringLiteral(" (") + detail + QLatin1Char(')');
}

StoreError unusableFile(const QString &path, const QString &reason)
{
    return StoreError(ErrorTitle,
        QStringLiteral("The log book file \"%1\" cannot be used: %2.\n\n"
                       "The file has been left as it is.")
            .arg(QDir::toNativeSeparators(path), reason));
}

StoreError unusableFile(const QString &path, const SqliteError &error)
{
    return unusableFile(path, reasonFor(error));
}

// Refuses a value the table cannot hold, naming the field as the operator sees it.
void checkSize(int fieldIndex, const QString &value, const QString &whatIsKept)
{
    if (value.size() <= ContactsStore::FieldSize)
        return;
    throw StoreError(LogBookTitle,
        QStringLiteral("The %1 is %2 characters long; the log book keeps at most %3 characters "
                       "in each field.\n\nPlease shorten it. %4")
            .arg(QString::fromLatin1(Fields[fieldIndex].label))
            .arg(value.size())
            .arg(ContactsStore::FieldSize)
            .arg(whatIsKept));
}

// When and how large the file was last written: another program that replaces or rewrites the file
// changes it.
struct FileStamp
{
    std::filesystem::file_time_type written {};
    std::uintmax_t size = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

FileStamp stampOf(const QString &path)
{
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    FileStamp stamp;
    stamp.written = std::filesystem::last_write_time(file, error);
    stamp.size = std::filesystem::file_size(file, error);
    return stamp;
}

} // namespace

// The open file and, for every call sign, where its records start and how many there are.
struct ContactsStore::Connection
{
    Connection(const QString &path, quint64 &readingsCount)
        : db(openExisting(path))
        , stamp(stampOf(path))
        , readings(readingsCount)
    {
        checkSchema(path);
    }

    static SqliteDatabase openExisting(const QString &path)
    {
        const QFileInfo file(path);
        if (file.isDir())
            throw unusableFile(path, QStringLiteral("it is a folder, not a database file"));
        // A file the operator marked read-only is only ever read, whoever runs the program.
        const bool markedReadOnly = file.exists() && !(file.permissions() & QFileDevice::WriteOwner);
        try {
            return SqliteDatabase(path,
                markedReadOnly ? SqliteDatabase::OpenMode::ReadOnlyFile
                               : SqliteDatabase::OpenMode::ExistingFile);
        } catch (const SqliteError &error) {
            throw unusableFile(path, error);
        }
    }

    // The table and fields the log book works on must be there. Nothing is written: a file that
    // fails the check stays exactly as it was.
    void checkSchema(const QString &path)
    {
        QStringList columns;
        try {
            SqliteStatement info(db, "SELECT name FROM pragma_table_info('Contacts')");
            while (info.step())
                columns << info.text(0);
        } catch (const SqliteError &error) {
            throw unusableFile(path, error);
        }
        if (columns.isEmpty())
            throw unusableFile(path, QStringLiteral("it has no table \"Contacts\""));
        QStringList missing;
        for (const Field &field : Fields) {
            const QString name = QString::fromLatin1(field.name);
            if (!columns.contains(name, Qt::CaseInsensitive))
                missing << QLatin1Char('"') + name + QLatin1Char('"');
        }
        if (!missing.isEmpty())
            throw unusableFile(path,
                QStringLiteral("its table \"Contacts\" lacks the field(s) %1")
                    .arg(missing.join(QStringLiteral(", "))));
    }

    // Every record in table order, read from one state of the file, noting where each call sign's
    // records start.
    QList<StationRecord> readRecords()
    {
        std::optional<SqliteTransaction> snapshot;
        if (!db.inTransaction())
            snapshot.emplace(db, SqliteTransaction::Kind::Read);
        QList<StationRecord> found;
        recordsOf.clear();
        SqliteStatement read(db, "SELECT rowid, Name FROM Contacts ORDER BY rowid");
        while (read.step()) {
            found.append({read.integer(0), read.text(1)});
            Records &records = recordsOf[found.constLast().callSign];
            if (records.count++ == 0)
                records.first = found.constLast().row;
        }
        version = db.dataVersion();
        if (snapshot)
            snapshot->commit();
        read_ = true;
        ++readings;
        return found;
    }

    // Reads the records again when another program has changed the file since they were read.
    void keepCurrent()
    {
        if (!read_ || db.dataVersion() != version)
            readRecords();
    }

    // The rowid of the first record with the call sign, compared byte for byte.
    std::optional<qint64> firstRow(const QString &callSign)
    {
        keepCurrent();
        const auto records = recordsOf.constFind(callSign);
        if (records == recordsOf.cend())
            return std::nullopt;
        return records->first;
    }

    void added(const QString &callSign, qint64 row)
    {
        Records &records = recordsOf[callSign];
        if (records.count++ == 0 || row < records.first)
            records.first = row;
    }

    // The details of the record at the row, provided it still holds the call sign.
    std::optional<StationDetails> detailsAt(const StationRecord &record)
    {
        SqliteStatement read(
            db, "SELECT ICQ, Address, Phone FROM Contacts WHERE rowid = ?1 AND Name = ?2 COLLATE BINARY");
        read.bind(1, record.row).bind(2, record.callSign);
        if (!read.step())
            return std::nullopt;
        return StationDetails {read.text(0), read.text(1), read.text(2)};
    }

    // Forgets a record of the call sign that has just been deleted.
    void deleted(const QString &callSign, qint64 row)
    {
        const auto records = recordsOf.find(callSign);
        if (records == recordsOf.end())
            return;
        if (row == records->first)
            deletedFirst(callSign);
        else if (--records->count == 0)
            recordsOf.erase(records);
    }

    // Forgets the first record with the call sign, which has just been deleted; the next one, if
    // any, is looked up from there on.
    void deletedFirst(const QString &callSign)
    {
        const auto records = recordsOf.find(callSign);
        if (records == recordsOf.end())
            return;
        if (--records->count == 0) {
            recordsOf.erase(records);
            return;
        }
        SqliteStatement next(db,
            "SELECT rowid FROM Contacts WHERE rowid > ?1 AND Name = ?2 COLLATE BINARY "
            "ORDER BY rowid LIMIT 1");
        next.bind(1, records->first).bind(2, callSign);
        if (next.step())
            records->first = next.integer(0);
        else
            recordsOf.erase(records);
    }

    // Where a call sign's records start, and how many there are.
    struct Records
    {
        qint64 first = 0;
        qint64 count = 0;
    };

    SqliteDatabase db;
    // The file as this connection last saw or left it.
    FileStamp stamp;
    QHash<QString, Records> recordsOf;
    qint64 version = 0;
    bool read_ = false;
    quint64 &readings;
};

StoreError::StoreError(QString title, QString text)
    : std::runtime_error(text.toStdString())
    , title_(std::move(title))
    , text_(std::move(text))
{
}

ContactsStore::ContactsStore(QString path)
    : path_(std::move(path))
{
}

ContactsStore::~ContactsStore() = default;

ContactsStore::Connection &ContactsStore::connection() const
{
    // A file replaced or rewritten by another program is opened and checked afresh.
    if (connection_ && stampOf(path_) != connection_->stamp)
        connection_.reset();
    if (!connection_)
        connection_ = std::make_unique<Connection>(path_, readings_);
    return *connection_;
}

template <typename Operation> auto ContactsStore::withConnection(Operation operation) const
{
    Connection &open = connection();
    try {
        // Whatever this operation writes is the store's own doing, not another program's.
        const auto restamp = qScopeGuard([&] {
            if (connection_)
                connection_->stamp = stampOf(path_);
        });
        return operation(open);
    } catch (const SqliteError &error) {
        // Whatever went wrong, the next request starts from a freshly opened and checked file.
        connection_.reset();
        throw unusableFile(path_, error);
    }
}

QString ContactsStore::defaultPath()
{
    return writableDataFile(QStringLiteral("\\contacts.mdb"));
}

bool ContactsStore::FileExists(const QString &path)
{
    std::error_code error;
    const auto status
        = std::filesystem::status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    // Not there, or a folder on the way missing: the file is absent and may be created.
    if (status.type() == std::filesystem::file_type::not_found)
        return false;
    if (!error || status.type() != std::filesystem::file_type::none)
        return true;
    if (error == std::errc::no_such_device)
        return false;
    throw StoreError(ErrorTitle,
        QStringLiteral("Error Number: %1\n\r %2\n\nThe log book file \"%3\" could not be "
                       "checked; it has been left as it is.")
            .arg(error.value())
            .arg(QString::fromStdString(error.message()), QDir::toNativeSeparators(path)));
}

void ContactsStore::BuildDB()
{
    if (FileExists(path_))
        return;
    try {
        SqliteDatabase db(path_, SqliteDatabase::OpenMode::NewFile);
        SqliteTransaction transaction(db);
        db.execute("CREATE TABLE Contacts (Name TEXT, ICQ TEXT, Address TEXT, Phone TEXT)");
        transaction.commit();
    } catch (const SqliteError &error) {
        // Take back an empty file this call made, so the next load tries again; a file that holds
        // anything was not made here and stays.
        const QFileInfo made(path_);
        if (made.isFile() && made.size() == 0)
            QFile::remove(path_);
        throw StoreError(ErrorTitle,
            QStringLiteral("The log book file \"%1\" cannot be created: %2.")
                .arg(QDir::toNativeSeparators(path_), reasonFor(error)));
    }
}

void ContactsStore::check() const
{
    withConnection([](Connection &) {});
}

QStringList ContactsStore::callSigns() const
{
    QStringList names;
    for (StationRecord &record : records())
        names.append(std::move(record.callSign));
    return names;
}

QList<StationRecord> ContactsStore::records() const
{
    return withConnection([](Connection &open) { return open.readRecords(); });
}

std::optional<StationDetails> ContactsStore::firstMatch(const QString &callSign) const
{
    return withConnection([&](Connection &open) -> std::optional<StationDetails> {
        const std::optional<qint64> row = open.firstRow(callSign);
        if (!row)
            return std::nullopt;
        return open.detailsAt({*row, callSign});
    });
}

std::optional<StationDetails> ContactsStore::details(const StationRecord &record) const
{
    return withConnection([&](Connection &open) { return open.detailsAt(record); });
}

void ContactsStore::append(const QString &callSign)
{
    add(callSign);
}

StationRecord ContactsStore::add(const QString &callSign)
{
    checkSize(0, callSign, QStringLiteral("Nothing has been added."));
    return withConnection([&](Connection &open) {
        SqliteTransaction transaction(open.db);
        open.keepCurrent();
        SqliteStatement insert(
            open.db, "INSERT INTO Contacts (Name, ICQ, Address, Phone) VALUES (?1, ?2, ?2, ?2)");
        insert.bind(1, callSign).bind(2, Placeholder);
        insert.run();
        const qint64 row = open.db.lastInsertRowId();
        transaction.commit();
        open.added(callSign, row);
        return StationRecord {row, callSign};
    });
}

// Refuses details the table cannot hold before anything is written.
static void checkDetailSizes(const StationDetails &details)
{
    const QString nothingSaved = QStringLiteral("Nothing has been saved.");
    checkSize(1, details.icq, nothingSaved);
    checkSize(2, details.address, nothingSaved);
    checkSize(3, details.phone, nothingSaved);
}

SaveOutcome ContactsStore::save(
    const StationRecord &record, const StationDetails &read, const StationDetails &details)
{
    checkDetailSizes(details);
    return withConnection([&](Connection &open) {
        // The write lock is held from the comparison to the write, so no other program's change can
        // slip in between.
        SqliteTransaction transaction(open.db);
        const std::optional<StationDetails> current = open.detailsAt(record);
        if (!current)
            return SaveOutcome::Gone;
        if (*current != read)
            return SaveOutcome::ChangedElsewhere;
        SqliteStatement update(
            open.db, "UPDATE Contacts SET ICQ = ?1, Address = ?2, Phone = ?3 WHERE rowid = ?4");
        update.bind(1, details.icq).bind(2, details.address).bind(3, details.phone).bind(4, record.row);
        update.run();
        transaction.commit();
        return SaveOutcome::Saved;
    });
}

bool ContactsStore::remove(const StationRecord &record)
{
    return withConnection([&](Connection &open) {
        SqliteTransaction transaction(open.db);
        open.keepCurrent();
        SqliteStatement remove(open.db, "DELETE FROM Contacts WHERE rowid = ?1 AND Name = ?2 COLLATE BINARY");
        remove.bind(1, record.row).bind(2, record.callSign);
        remove.run();
        if (open.db.changes() == 0)
            return false;
        open.deleted(record.callSign, record.row);
        transaction.commit();
        return true;
    });
}

bool ContactsStore::updateFirstMatch(const QString &callSign, const StationDetails &details)
{
    checkDetailSizes(details);
    return withConnection([&](Connection &open) {
        SqliteTransaction transaction(open.db);
        const std::optional<qint64> row = open.firstRow(callSign);
        if (!row)
            return false;
        SqliteStatement update(
            open.db, "UPDATE Contacts SET ICQ = ?1, Address = ?2, Phone = ?3 WHERE rowid = ?4");
        update.bind(1, details.icq).bind(2, details.address).bind(3, details.phone).bind(4, *row);
        update.run();
        transaction.commit();
        return true;
    });
}

bool ContactsStore::deleteFirstMatch(const QString &callSign)
{
    return withConnection([&](Connection &open) {
        SqliteTransaction transaction(open.db);
        const std::optional<qint64> row = open.firstRow(callSign);
        if (!row)
            return false;
        SqliteStatement remove(open.db, "DELETE FROM Contacts WHERE rowid = ?1");
        remove.bind(1, *row);
        remove.run();
        open.deletedFirst(callSign);
        transaction.commit();
        return true;
    });
}

quint64 ContactsStore::readings() const
{
    return readings_;
}
