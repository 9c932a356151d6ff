#pragma once

#include "on_demand_library.h"

#include <hamlib/rig.h>

// The Hamlib functions the program calls. The program does not link Hamlib: it is opened the first
// time a rig, or the list of rig models, is needed, so that the clock alone never loads it.
#define SPARVANE_HAMLIB_FUNCTIONS(F) \
    F(rig_set_debug) \
    F(rig_load_all_backends) \
    F(rig_list_foreach) \
    F(rig_init) \
    F(rig_token_lookup) \
    F(rig_set_conf) \
    F(rig_set_cache_timeout_ms) \
    F(rig_open) \
    F(rig_close) \
    F(rig_cleanup) \
    F(rig_get_freq) \
    F(rig_set_freq) \
    F(rig_get_mode) \
    F(rig_set_mode) \
    F(rig_get_ptt) \
    F(rig_strrmode)

struct HamlibLibrary
{
    SPARVANE_HAMLIB_FUNCTIONS(SPARVANE_LIBRARY_FUNCTION)
};

// Hamlib, opened and set up (every backend loaded, its debug output silenced) on the first call from
// any thread; nullptr when it cannot be opened.
[[nodiscard]] const HamlibLibrary *hamlib();
