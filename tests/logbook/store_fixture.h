#pragma once

// Small store files for the log book's tests, written and read with SQLite directly so the tests do
// not lean on the code they check.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace fixture {

using Record = QStringList; // Name, ICQ, Address, Phone

inline const char *const ContactsTable
    = "CREATE TABLE Contacts (Name TEXT, ICQ TEXT, Address TEXT, Phone TEXT)";

inline bool execute(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A store file made with the given table statement and records, in this order.
inline bool writeStore(const QString &path, const QList<Record> &records, const char *schema = ContactsTable)
{
    sqlite3 *db = nullptr;
    bool ok
        = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK && execute(db, QString::fromUtf8(schema));
    for (const Record &record : records) {
        sqlite3_stmt *insert = nullptr;
        ok = ok
            && sqlite3_prepare_v2(db, "INSERT INTO Contacts (Name, ICQ, Address, Phone) VALUES (?, ?, ?, ?)",
                   -1, &insert, nullptr)
                == SQLITE_OK;
        for (int i = 0; ok && i < 4; ++i) {
            const QByteArray value = record.value(i).toUtf8();
            ok = sqlite3_bind_text(
                     insert, i + 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT)
                == SQLITE_OK;
        }
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
    return ok;
}

// Every record in the table's own order.
inline QList<Record> readStore(const QString &path)
{
    QList<Record> records;
    sqlite3 *db = nullptr;
    sqlite3_stmt *select = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(
               db, "SELECT Name, ICQ, Address, Phone FROM Contacts ORDER BY rowid", -1, &select, nullptr)
            == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            Record record;
            for (int i = 0; i < 4; ++i)
                record << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, i)));
            records << record;
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return records;
}

// The table's fields as "name type", in their order.
inline QStringList fieldsOf(const QString &path)
{
    QStringList fields;
    sqlite3 *db = nullptr;
    sqlite3_stmt *info = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(
               db, "SELECT name, type FROM pragma_table_info('Contacts') ORDER BY cid", -1, &info, nullptr)
            == SQLITE_OK) {
        while (sqlite3_step(info) == SQLITE_ROW)
            fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 0)))
                    + QLatin1Char(' ')
                    + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
    }
    sqlite3_finalize(info);
    sqlite3_close(db);
    return fields;
}

// SQLite's own check of the file's structure: "ok" when sound.
inline QString integrityOf(const QString &path)
{
    QString result;
    sqlite3 *db = nullptr;
    sqlite3_stmt *check = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    sqlite3_close(db);
    return result;
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first bytes of a Jet 4 database, as an older program's "contacts.mdb" starts.
inline QByteArray jetHeader()
{
    QByteArray bytes("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24);
    bytes.append(QByteArray(2048 - bytes.size(), '\x5a'));
    return bytes;
}

} // namespace fixture
