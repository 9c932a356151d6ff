/*
 * Opens libpulse on first use and fills the table of its functions; callers get nullptr when that
 * fails.
 */
#include "pulse_library.h"

#include <optional>

const PulseLibrary *pulseLibrary()
{
    // The static local is initialised once, safely across threads; later calls reuse its result, a
    // failure included.
    static const std::optional<PulseLibrary> library = openLibraryTable<PulseLibrary>(
        QStringLiteral(SPARVANE_PULSE_FILE), [](OnDemandLibrary &library, PulseLibrary &table) {
            return true SPARVANE_PULSE_FUNCTIONS(SPARVANE_RESOLVE_LIBRARY_FUNCTION);
        });
    return library ? &*library : nullptr;
}
