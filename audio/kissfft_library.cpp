/*
 * Loads KissFFT on first use and resolves the functions in SPARVANE_KISSFFT_FUNCTIONS into a
 * table. The function-local static loads it once, even with callers on several threads.
 */
#include "kissfft_library.h"

#include <optional>

const KissFftLibrary *kissFftLibrary()
{
    static const std::optional<KissFftLibrary> library = openLibraryTable<KissFftLibrary>(
        QStringLiteral(SPARVANE_KISSFFT_FILE), [](OnDemandLibrary &library, KissFftLibrary &table) {
            return true SPARVANE_KISSFFT_FUNCTIONS(SPARVANE_RESOLVE_LIBRARY_FUNCTION);
        });
    // Null when the load failed, so callers must test the pointer.
    return library ? &*library : nullptr;
}

QString kissFftMissing()
{
    return QStringLiteral("cannot measure slots: %1 cannot be loaded (KissFFT)").arg(QStringLiteral(SPARVANE_KISSFFT_FILE));
}
