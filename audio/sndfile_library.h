#pragma once

#include "on_demand_library.h"

#include <sndfile.h>

// The libsndfile functions the program calls. The program does not link libsndfile: it is opened
// when a recording is first read, so that the clock alone never loads it.
#define SPARVANE_SNDFILE_FUNCTIONS(F) \
    F(sf_open_virtual) \
    F(sf_readf_float) \
    F(sf_error) \
    F(sf_strerror) \
    F(sf_close)

struct SndfileLibrary
{
    SPARVANE_SNDFILE_FUNCTIONS(SPARVANE_LIBRARY_FUNCTION)
};

// libsndfile, opened on the first call from any thread; nullptr when it cannot be opened.
[[nodiscard]] const SndfileLibrary *sndfileLibrary();
