#pragma once

#include "on_demand_library.h"

#include <sqlite3.h>

// The SQLite functions the log book calls. The program does not link SQLite: it is opened when a
// log book is first opened, so that the clock alone never loads it.
#define SPARVANE_SQLITE_FUNCTIONS(F) \
    F(sqlite3_open_v2) \
    F(sqlite3_close) \
    F(sqlite3_close_v2) \
    F(sqlite3_system_errno) \
    F(sqlite3_errmsg) \
    F(sqlite3_errstr) \
    F(sqlite3_extended_result_codes) \
    F(sqlite3_extended_errcode) \
    F(sqlite3_busy_timeout) \
    F(sqlite3_exec) \
    F(sqlite3_last_insert_rowid) \
    F(sqlite3_changes) \
    F(sqlite3_get_autocommit) \
    F(sqlite3_prepare_v2) \
    F(sqlite3_finalize) \
    F(sqlite3_bind_text) \
    F(sqlite3_bind_int64) \
    F(sqlite3_step) \
    F(sqlite3_reset) \
    F(sqlite3_clear_bindings) \
    F(sqlite3_column_text) \
    F(sqlite3_column_bytes) \
    F(sqlite3_column_int64) \
    F(sqlite3_bind_double) \
    F(sqlite3_bind_null) \
    F(sqlite3_column_double) \
    F(sqlite3_column_type)

struct SqliteLibrary
{
    SPARVANE_SQLITE_FUNCTIONS(SPARVANE_LIBRARY_FUNCTION)
};

// SQLite, opened on the first call from any thread; nullptr when it cannot be opened.
[[nodiscard]] const SqliteLibrary *sqliteLibrary();
