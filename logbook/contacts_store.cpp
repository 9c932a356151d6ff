#include "contacts_store.h"

#include "host_services.h"
#include "sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Opens an existing store and makes sure it holds the table and fields the log book works on.
// Nothing is written: a file that fails the check stays exactly as it was.
class OpenStore
{
public:
    explicit OpenStore(const QString &path)
        : db_(openExisting(path))
    {
        checkSchema(path);
    }

    SqliteDatabase &db() { return db_; }

private:
    static SqliteDatabase openExisting(const QString &path)
    {
        if (QFileInfo(path).isDir())
            throw unusableFile(path, QStringLiteral("it is a folder, not a database file"));
        try {
            return SqliteDatabase(path, SqliteDatabase::OpenMode::ExistingFile);
        } catch (const SqliteError &error) {
            throw unusableFile(path, error);
        }
    }

    void checkSchema(const QString &path)
    {
        QStringList columns;
        try {
            SqliteStatement info(db_, "SELECT name FROM pragma_table_info('Contacts')");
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

    SqliteDatabase db_;
};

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

// The rowid of the first record with the call sign, compared byte for byte whatever collation the
// table declares.
std::optional<qint64> firstMatchRow(SqliteDatabase &db, const QString &callSign)
{
    SqliteStatement scan(
        db, "SELECT rowid FROM Contacts WHERE Name = ?1 COLLATE BINARY ORDER BY rowid LIMIT 1");
    scan.bind(1, callSign);
    if (!scan.step())
        return std::nullopt;
    return scan.integer(0);
}

} // namespace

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

QString ContactsStore::defaultPath()
{
    return applicationFile(QStringLiteral("\\contacts.mdb"));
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

QStringList ContactsStore::callSigns() const
{
    OpenStore store(path_);
    try {
        QStringList names;
        SqliteStatement read(store.db(), "SELECT Name FROM Contacts ORDER BY rowid");
        while (read.step())
            names << read.text(0);
        return names;
    } catch (const SqliteError &error) {
        throw unusableFile(path_, error);
    }
}

std::optional<StationDetails> ContactsStore::firstMatch(const QString &callSign) const
{
    OpenStore store(path_);
    try {
        SqliteStatement scan(store.db(),
            "SELECT ICQ, Address, Phone FROM Contacts WHERE Name = ?1 COLLATE BINARY "
            "ORDER BY rowid LIMIT 1");
        scan.bind(1, callSign);
        if (!scan.step())
            return std::nullopt;
        return StationDetails {scan.text(0), scan.text(1), scan.text(2)};
    } catch (const SqliteError &error) {
        throw unusableFile(path_, error);
    }
}

void ContactsStore::append(const QString &callSign)
{
    checkSize(0, callSign, QStringLiteral("Nothing has been added."));
    OpenStore store(path_);
    try {
        SqliteTransaction transaction(store.db());
        SqliteStatement insert(
            store.db(), "INSERT INTO Contacts (Name, ICQ, Address, Phone) VALUES (?1, ?2, ?2, ?2)");
        insert.bind(1, callSign).bind(2, Placeholder);
        insert.run();
        transaction.commit();
    } catch (const SqliteError &error) {
        throw unusableFile(path_, error);
    }
}

bool ContactsStore::updateFirstMatch(const QString &callSign, const StationDetails &details)
{
    const QString nothingSaved = QStringLiteral("Nothing has been saved.");
    checkSize(1, details.icq, nothingSaved);
    checkSize(2, details.address, nothingSaved);
    checkSize(3, details.phone, nothingSaved);
    OpenStore store(path_);
    try {
        SqliteTransaction transaction(store.db());
        const std::optional<qint64> row = firstMatchRow(store.db(), callSign);
        if (!row)
            return false;
        SqliteStatement update(
            store.db(), "UPDATE Contacts SET ICQ = ?1, Address = ?2, Phone = ?3 WHERE rowid = ?4");
        update.bind(1, details.icq).bind(2, details.address).bind(3, details.phone).bind(4, *row);
        update.run();
        transaction.commit();
        return true;
    } catch (const SqliteError &error) {
        throw unusableFile(path_, error);
    }
}

bool ContactsStore::deleteFirstMatch(const QString &callSign)
{
    OpenStore store(path_);
    try {
        SqliteTransaction transaction(store.db());
        const std::optional<qint64> row = firstMatchRow(store.db(), callSign);
        if (!row)
            return false;
        SqliteStatement remove(store.db(), "DELETE FROM Contacts WHERE rowid = ?1");
        remove.bind(1, *row);
        remove.run();
        transaction.commit();
        return true;
    } catch (const SqliteError &error) {
        throw unusableFile(path_, error);
    }
}
