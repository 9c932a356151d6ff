#include "hamlib_setup.h"

#include <hamlib/rig.h>

#include <mutex>

void setUpHamlib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rig_set_debug(RIG_DEBUG_NONE);
        rig_load_all_backends();
    });
}
