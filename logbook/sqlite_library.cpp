#include "sqlite_library.h"

#include <optional>

const SqliteLibrary *sqliteLibrary()
{
    static const std::optional<SqliteLibrary> library = openLibraryTable<SqliteLibrary>(
        QStringLiteral(SPARVANE_SQLITE_FILE), [](OnDemandLibrary &library, SqliteLibrary &table) {
            return true SPARVANE_SQLITE_FUNCTIONS(SPARVANE_RESOLVE_LIBRARY_FUNCTION);
        });
    return library ? &*library : nullptr;
}
