#include "sqlite_database.h"

#include "sqlite_library.h"

namespace {

// Long enough to ride out another program's short write, short enough not to freeze the window.
constexpr int BusyTimeoutMs = 750;

// SQLite, opened with the first database. A database exists only once it was opened, so every later
// call finds it loaded.
const SqliteLibrary &sqlite()
{
    const SqliteLibrary *library = sqliteLibrary();
    if (!library)
        throw SqliteError(SQLITE_CANTOPEN, 0, QStringLiteral("SQLite cannot be loaded"));
    return *library;
}

} // namespace

SqliteError::SqliteError(int code, int systemErrno, const QString &message)
    : std::runtime_error(message.toStdString())
    , code_(code)
    , systemErrno_(systemErrno)
    , message_(message)
{
}

SqliteDatabase::SqliteDatabase(const QString &path, OpenMode mode)
{
    int flags = mode == OpenMode::ReadOnlyFile ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::NewFile)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite().sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Read the failure before the handle goes.
        const int errnoValue = db_ ? sqlite().sqlite3_system_errno(db_) : 0;
        const QString message
            = db_ ? QString::fromUtf8(sqlite().sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite().sqlite3_errstr(rc));
        sqlite().sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(rc, errnoValue, message);
    }
    sqlite().sqlite3_extended_result_codes(db_, 1);
    sqlite().sqlite3_busy_timeout(db_, BusyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite().sqlite3_close_v2(db_);
}

void SqliteDatabase::execute(const char *sql)
{
    const int rc = sqlite().sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite().sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::changes() const
{
    return sqlite().sqlite3_changes(db_);
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite().sqlite3_get_autocommit(db_) == 0;
}

qint64 SqliteDatabase::dataVersion()
{
    SqliteStatement version(*this, "PRAGMA data_version");
    return version.step() ? version.integer(0) : 0;
}

void SqliteDatabase::fail(int code) const
{
    throw SqliteError(sqlite().sqlite3_extended_errcode(db_) ? sqlite().sqlite3_extended_errcode(db_) : code,
        sqlite().sqlite3_system_errno(db_), QString::fromUtf8(sqlite().sqlite3_errmsg(db_)));
}

SqliteStatement::SqliteStatement(SqliteDatabase &db, const char *sql)
    : db_(db)
{
    const int rc = sqlite().sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK)
        db_.fail(rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite().sqlite3_finalize(stmt_);
}

SqliteStatement &SqliteStatement::bind(int index, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    const int rc
        = sqlite().sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        db_.fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    const int rc = sqlite().sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_.fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bindReal(int index, double value)
{
    const int rc = sqlite().sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_.fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    const int rc = sqlite().sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK)
        db_.fail(rc);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite().sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_.fail(rc);
}

void SqliteStatement::run()
{
    while (step()) { }
}

void SqliteStatement::reset()
{
    sqlite().sqlite3_reset(stmt_);
    sqlite().sqlite3_clear_bindings(stmt_);
}

QString SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite().sqlite3_column_text(stmt_, column));
    if (!data)
        return QString();
    return QString::fromUtf8(data, sqlite().sqlite3_column_bytes(stmt_, column));
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite().sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite().sqlite3_column_double(stmt_, column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite().sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db, Kind kind)
    : db_(db)
{
    db_.execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

SqliteTransaction::~SqliteTransaction()
{
    if (open_)
        sqlite().sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    db_.execute("COMMIT");
    open_ = false;
}
