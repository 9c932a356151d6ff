#include "kissfft_library.h"

#include <QtGlobal>

#include <optional>

const KissFftLibrary &kissFftLibrary()
{
    static const std::optional<KissFftLibrary> library = openLibraryTable<KissFftLibrary>(
        QStringLiteral(SPARVANE_KISSFFT_FILE), [](OnDemandLibrary &library, KissFftLibrary &table) {
            return true SPARVANE_KISSFFT_FUNCTIONS(SPARVANE_RESOLVE_LIBRARY_FUNCTION);
        });
    if (!library)
        qFatal("%s cannot be loaded", SPARVANE_KISSFFT_FILE);
    return *library;
}
