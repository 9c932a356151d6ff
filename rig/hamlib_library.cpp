#include "hamlib_library.h"

#include "on_demand_library.h"

#include <optional>

const HamlibLibrary *hamlib()
{
    static const std::optional<HamlibLibrary> library = [] {
        std::optional<HamlibLibrary> opened = openLibraryTable<HamlibLibrary>(
            QStringLiteral(SPARVANE_HAMLIB_FILE), [](OnDemandLibrary &library, HamlibLibrary &table) {
                return true SPARVANE_HAMLIB_FUNCTIONS(SPARVANE_RESOLVE_LIBRARY_FUNCTION);
            });
        if (opened) {
            // Before any other call: Hamlib otherwise writes its traffic to standard error, and the
            // list of models is complete only with every backend loaded.
            opened->rig_set_debug(RIG_DEBUG_NONE);
            opened->rig_load_all_backends();
        }
        return opened;
    }();
    return library ? &*library : nullptr;
}
