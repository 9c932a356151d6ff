#include "sndfile_library.h"

#include <optional>

const SndfileLibrary *sndfileLibrary()
{
    static const std::optional<SndfileLibrary> library = openLibraryTable<SndfileLibrary>(
        QStringLiteral(SPARVANE_SNDFILE_FILE), [](OnDemandLibrary &library, SndfileLibrary &table) {
            return true SPARVANE_SNDFILE_FUNCTIONS(SPARVANE_RESOLVE_LIBRARY_FUNCTION);
        });
    return library ? &*library : nullptr;
}
