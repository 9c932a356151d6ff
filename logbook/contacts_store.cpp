#include "contacts_store.h"

#include "contacts_connection.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <filesystem>
#include <system_error>

using namespace contacts;

namespace {

// Refuses a value the table cannot hold.
void checkSize(int field, const QString &value, StoreProblem::Request request)
{
    if (value.size() <= ContactsStore::FieldSize)
        return;
    StoreProblem problem;
    problem.kind = StoreProblem::Kind::TooLong;
    problem.field = field;
    problem.length = value.size();
    problem.request = request;
    throw StoreError(std::move(problem));
}

} // namespace

StoreError::StoreError(StoreProblem problem)
    : std::runtime_error("the log book store refused a request")
    , problem_(std::move(problem))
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
        throw fileError(path_, error);
    }
}

bool ContactsStore::exists(const QString &path)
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
    StoreProblem problem;
    problem.kind = StoreProblem::Kind::NotChecked;
    problem.path = path;
    problem.systemError = error.value();
    problem.systemMessage = QString::fromStdString(error.message());
    throw StoreError(std::move(problem));
}

void ContactsStore::create()
{
    if (exists(path_))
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
        throw fileError(path_, error, StoreProblem::Kind::NotCreated);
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
    checkSize(0, callSign, StoreProblem::Request::Add);
    return withConnection([&](Connection &open) {
        SqliteTransaction transaction(open.db);
        open.keepCurrent();
        SqliteStatement insert(
            open.db, "INSERT INTO Contacts (Name, ICQ, Address, Phone) VALUES (?1, ?2, ?2, ?2)");
        insert.bind(1, callSign).bind(2, Placeholder);
        insert.run();
        const qint64 row = open.db.lastInsertRowId();
        transaction.commit();
        return StationRecord {row, callSign};
    });
}

// Refuses details the table cannot hold before anything is written.
static void checkDetailSizes(const StationDetails &details)
{
    checkSize(1, details.icq, StoreProblem::Request::Save);
    checkSize(2, details.address, StoreProblem::Request::Save);
    checkSize(3, details.phone, StoreProblem::Request::Save);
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
        transaction.commit();
        return true;
    });
}

quint64 ContactsStore::readings() const
{
    return readings_;
}
