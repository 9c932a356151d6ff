#pragma once

#include <QString>
#include <QStringView>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite, with its result code and the library's own words for it.
class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, int systemErrno, const QString &message);

    [[nodiscard]] int code() const { return code_; }
    [[nodiscard]] int primaryCode() const { return code_ & 0xFF; }
    // The operating system's errno behind an I/O failure, 0 when there was none.
    [[nodiscard]] int systemErrno() const { return systemErrno_; }
    [[nodiscard]] QString message() const { return message_; }

private:
    int code_;
    int systemErrno_;
    QString message_;
};

// One open SQLite database file, closed when the object goes. The only place in the program that
// holds a sqlite3 handle; statements are always prepared with bound parameters.
class SqliteDatabase
{
public:
    enum class OpenMode {
        ExistingFile, // read and write an existing file; never creates one
        ReadOnlyFile, // only read an existing file
        NewFile, // may create the file (the caller has made sure it is absent)
    };

    SqliteDatabase(const QString &path, OpenMode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs statements that take no parameters and return no rows.
    void execute(const char *sql);

    // The rowid the last INSERT on this connection gave its record.
    [[nodiscard]] qint64 lastInsertRowId() const;
    // How many records the last INSERT, UPDATE or DELETE on this connection touched.
    [[nodiscard]] int changes() const;
    // Whether a transaction is open on this connection.
    [[nodiscard]] bool inTransaction() const;
    // Changes whenever another connection has committed a change to the file since the last call.
    [[nodiscard]] qint64 dataVersion();

    sqlite3 *handle() const { return db_; }
    [[noreturn]] void fail(int code) const;

private:
    sqlite3 *db_ = nullptr;
};

// A prepared statement: bind parameters (1-based), step through the rows, read columns (0-based).
class SqliteStatement
{
public:
    SqliteStatement(SqliteDatabase &db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, QStringView text);
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bindReal(int index, double value);
    SqliteStatement &bindNull(int index);
    // Moves to the next row; false once there are no more rows.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    // A column of the current row as text; NULL reads as an empty text.
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] bool isNull(int column) const;

private:
    SqliteDatabase &db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// A transaction, rolled back unless committed, so a failure half-way leaves the file as it was. A
// write transaction takes the file's write lock at once; a read transaction sees one state of the
// file throughout.
class SqliteTransaction
{
public:
    enum class Kind { Read, Write };

    explicit SqliteTransaction(SqliteDatabase &db, Kind kind = Kind::Write);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteDatabase &db_;
    bool open_ = true;
};
